#pragma once

#include "app/import/data_source_dialog.h"

class QLineEdit;
class QSpinBox;

namespace kvt {

// "DSN MySQL": host, port, database, user and password of a MySQL server, kept as the ADO string
// of the MySQL ODBC driver (the database layer connects through Qt's MySQL driver).
class Tfrm_DSNMySQL : public TDataSourceDialog {
  Q_OBJECT

 public:
  explicit Tfrm_DSNMySQL(const QString& connectionString, QWidget* parent = nullptr);

  QString ConnectionString() const override;

 private:
  QLineEdit* txtHost = nullptr;
  QSpinBox* txtPort = nullptr;
  QLineEdit* txtDatabase = nullptr;
  QLineEdit* txtUser = nullptr;
  QLineEdit* txtPassword = nullptr;
};

// Shows the dialog filled from connectionString; true and the new string on "OK".
bool EditMySQLDataSource(QWidget* parent, QString& connectionString);

}  // namespace kvt
