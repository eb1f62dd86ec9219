#pragma once

#include "app/import/data_source_dialog.h"

class QCheckBox;
class QLineEdit;

namespace kvt {

// "DSN MSSQLServer": host and database of a SQL Server, with Windows authentication or a user
// and password. The password is never read back from a stored string: it starts empty.
class Tfrm_DSNMsSQL : public TDataSourceDialog {
  Q_OBJECT

 public:
  explicit Tfrm_DSNMsSQL(const QString& connectionString, QWidget* parent = nullptr);

  QString ConnectionString() const override;

 private:
  // User and password only mean something without Windows authentication.
  void chkWindowsAuthenticationClick();

  QLineEdit* txtHost = nullptr;
  QLineEdit* txtDatabase = nullptr;
  QCheckBox* chkWindowsAuthentication = nullptr;
  QLineEdit* txtUser = nullptr;
  QLineEdit* txtPassword = nullptr;
};

// Shows the dialog filled from connectionString; true and the new string on "OK".
bool EditMSSQLDataSource(QWidget* parent, QString& connectionString);

}  // namespace kvt
