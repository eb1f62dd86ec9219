#pragma once

#include "app/import/data_source_dialog.h"

class QLineEdit;

namespace kvt {

// "DSN SQLite": the file of the embedded database (created when missing); the data folder's
// "kvt.db" when the string names none.
class Tfrm_DSNSQLite : public TDataSourceDialog {
  Q_OBJECT

 public:
  explicit Tfrm_DSNSQLite(const QString& connectionString, QWidget* parent = nullptr);

  QString ConnectionString() const override;

 private:
  QLineEdit* txtFileName = nullptr;
};

// Shows the dialog filled from connectionString; true and the new string on "OK".
bool EditSQLiteDataSource(QWidget* parent, QString& connectionString);

}  // namespace kvt
