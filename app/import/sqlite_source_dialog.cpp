/*
 * Edits an SQLite data source, which is a single database file path. The browse button uses a save
 * dialog that doesn't confirm overwriting, so both an existing file and a new name can be picked.
 * ConnectionString puts the path after a fixed provider prefix. EditSQLiteDataSource replaces the
 * caller's string only on OK.
 */
#include "app/import/sqlite_source_dialog.h"

#include <QFileDialog>
#include <QLineEdit>

#include "app/shell/file_dialogs.h"
#include "app/shell/localizer.h"
#include "core/log_file.h"

namespace kvt {

Tfrm_DSNSQLite::Tfrm_DSNSQLite(const QString& connectionString, QWidget* parent) : TDataSourceDialog(parent) {
  setObjectName("frm_DSNSQLite");
  setWindowTitle("DSN SQLite");

  txtFileName = new QLineEdit(this);
  txtFileName->setObjectName("txtFileName");
  txtFileName->setMinimumWidth(300);
  addFileField("lbFileName", "Database file :", txtFileName, [this] {
    // A new name is fine too: the file is created on the first connect.
    const QString file = ChooseSaveFile(this, windowTitle(), txtFileName->text(),
                                        "SQLite files (*.db *.sqlite);;All files (*)",
                                        QFileDialog::DontConfirmOverwrite, TFileUse::DatabasePath);
    // The file dialog returns an empty name on Cancel; the field then keeps its text.
    if (!file.isEmpty()) txtFileName->setText(file);
  });
  QString file = DataSourceItem(connectionString, "Data Source");
  // The name is appended with no separator, so this relies on DataFolder ending in one.
  if (file.isEmpty()) file = QString::fromStdString(DataFolder()) + "kvt.db";
  txtFileName->setText(file);

  LocalizeForm(this);
  localizeTestTexts();
}

QString Tfrm_DSNSQLite::ConnectionString() const {
  // The path is written as it stands in the field, unquoted.
  return "Provider=SQLite;Data Source=" + txtFileName->text();
}

// On Cancel the caller's string is left as it was.
bool EditSQLiteDataSource(QWidget* parent, QString& connectionString) {
  Tfrm_DSNSQLite dialog(connectionString, parent);
  if (dialog.exec() != QDialog::Accepted) return false;
  connectionString = dialog.ConnectionString();
  return true;
}

}  // namespace kvt
