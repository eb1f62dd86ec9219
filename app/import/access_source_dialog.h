#pragma once

#include "app/import/data_source_dialog.h"

class QLineEdit;

namespace kvt {

// "DSN MSAccess": the file of a Microsoft Access database.
class Tfrm_DSNMSAccess : public TDataSourceDialog {
  Q_OBJECT

 public:
  explicit Tfrm_DSNMSAccess(const QString& connectionString, QWidget* parent = nullptr);

  QString ConnectionString() const override;

 private:
  QLineEdit* txtFileName = nullptr;
};

// Shows the dialog filled from connectionString; true and the new string on "OK".
bool EditMSAccessDataSource(QWidget* parent, QString& connectionString);

}  // namespace kvt
