/*
 * Edits a connection string that names a single database file. The constructor takes the given
 * string's "Data source" item into one line edit with a browse button, and ConnectionString
 * rebuilds the whole string around what the edit holds. EditMSAccessDataSource runs the dialog
 * modally and writes back only when it is accepted.
 */
#include "app/import/access_source_dialog.h"

#include <QLineEdit>

#include "app/shell/file_dialogs.h"
#include "app/shell/localizer.h"

namespace kvt {

Tfrm_DSNMSAccess::Tfrm_DSNMSAccess(const QString& connectionString, QWidget* parent)
    : TDataSourceDialog(parent) {
  setObjectName("frm_DSNMSAccess");
  setWindowTitle("DSN MSAccess");

  txtFileName = new QLineEdit(this);
  txtFileName->setObjectName("txtFileName");
  txtFileName->setMinimumWidth(300);
  // The browse dialog starts from the current text. An empty result from a cancelled dialog leaves
  // the field unchanged.
  addFileField("lbFileName", "Filename :", txtFileName, [this] {
    const QString file = ChooseOpenFile(this, windowTitle(), txtFileName->text(), "MSAccess files (*.mdb)",
                                        TFileUse::DatabasePath);
    if (!file.isEmpty()) txtFileName->setText(file);
  });
  txtFileName->setText(DataSourceItem(connectionString, "Data source"));

  LocalizeForm(this);
  localizeTestTexts();
}

QString Tfrm_DSNMSAccess::ConnectionString() const {
  // Only the file part comes from the user; every other item is fixed text, so other items of the
  // incoming string are not carried over.
  return "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + txtFileName->text() +
         ";Persist Security Info=False";
}

bool EditMSAccessDataSource(QWidget* parent, QString& connectionString) {
  Tfrm_DSNMSAccess dialog(connectionString, parent);
  // On cancel connectionString is left untouched.
  if (dialog.exec() != QDialog::Accepted) return false;
  connectionString = dialog.ConnectionString();
  return true;
}

}  // namespace kvt
