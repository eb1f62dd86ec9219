/*
 * Edits a SQL Server data source: host and database, plus either Windows authentication or a user
 * and password. The constructor fills the fields from the stored string. It wires the check box so
 * that toggling it enables or disables the credential fields. ConnectionString writes an OLE DB
 * string with either SSPI or the credentials. EditMSSQLDataSource replaces the caller's string
 * only on OK.
 */
#include "app/import/sqlserver_source_dialog.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>

#include "app/shell/localizer.h"

namespace kvt {

Tfrm_DSNMsSQL::Tfrm_DSNMsSQL(const QString& connectionString, QWidget* parent) : TDataSourceDialog(parent) {
  setObjectName("frm_DSNMsSQL");
  setWindowTitle("DSN MSSQLServer");

  txtHost = new QLineEdit(this);
  txtHost->setObjectName("txtHost");
  txtDatabase = new QLineEdit(this);
  txtDatabase->setObjectName("txtDatabase");
  chkWindowsAuthentication = new QCheckBox("Use Windows authentication", this);
  chkWindowsAuthentication->setObjectName("chkWindowsAuthentication");
  txtUser = new QLineEdit(this);
  txtUser->setObjectName("txtUser");
  txtPassword = new QLineEdit(this);
  txtPassword->setObjectName("txtPassword");
  txtPassword->setEchoMode(QLineEdit::Password);
  addField("lbHost", "Host :", txtHost);
  addField("lbDatabase", "Database :", txtDatabase);
  // The check box takes a whole row of its own, with no label beside it.
  fields()->addRow(chkWindowsAuthentication);
  addField("lbUser", "User :", txtUser);
  addField("lbPassword", "Password :", txtPassword);

  txtHost->setText(DataSourceItem(connectionString, "Data Source"));
  txtDatabase->setText(DataSourceItem(connectionString, "Initial Catalog"));
  txtUser->setText(DataSourceItem(connectionString, "User ID"));
  // An empty string, as for a new source, starts with Windows authentication. Otherwise "SSPI"
  // anywhere in the string, in any case, turns it on: "...Integrated Security=sspi" checks it,
  // "...User ID=sa;..." leaves it off.
  chkWindowsAuthentication->setChecked(connectionString.isEmpty() ||
                                       connectionString.contains("SSPI", Qt::CaseInsensitive));
  connect(chkWindowsAuthentication, &QCheckBox::toggled, this, &Tfrm_DSNMsSQL::chkWindowsAuthenticationClick);
  // Called once by hand, because setChecked ran before the connection and toggled fires only on a
  // change; this gives the credential fields their first enabled state.
  chkWindowsAuthenticationClick();

  LocalizeForm(this);
  // This dialog's test messages stay in English.
}

void Tfrm_DSNMsSQL::chkWindowsAuthenticationClick() {
  const bool credentials = !chkWindowsAuthentication->isChecked();
  txtUser->setEnabled(credentials);
  txtPassword->setEnabled(credentials);
}

QString Tfrm_DSNMsSQL::ConnectionString() const {
  QString text = "Provider=SQLOLEDB.1;Persist Security Info=False;Initial Catalog=" + txtDatabase->text() +
                 ";Data Source=" + txtHost->text();
  // With Windows authentication, whatever is typed in user and password is left out of the string.
  if (chkWindowsAuthentication->isChecked())
    text += ";Integrated Security=SSPI;Persist Security Info=False;";
  else
    text += ";User ID=" + txtUser->text() + ";Password=" + txtPassword->text() + ";";
  return text;
}

// On Cancel the caller's string is left as it was.
bool EditMSSQLDataSource(QWidget* parent, QString& connectionString) {
  Tfrm_DSNMsSQL dialog(connectionString, parent);
  if (dialog.exec() != QDialog::Accepted) return false;
  connectionString = dialog.ConnectionString();
  return true;
}

}  // namespace kvt
