/*
 * Edits a MySQL data source. The constructor reads host, port, database, user and password out of
 * a stored connection string into its fields. ConnectionString writes them back as an
 * ODBC-provider string. EditMySQLDataSource runs the dialog modally and replaces the caller's
 * string only on OK.
 */
#include "app/import/mysql_source_dialog.h"

#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/shell/localizer.h"

namespace kvt {

namespace {

// Port shown when the stored string has no port item or one that doesn't read as a number.
constexpr int kDefaultPort = 3306;
// Upper bound of the port spin box; QSpinBox clamps a larger stored port to it, e.g. 70000 shows
// as 64000.
constexpr int kMaxPort = 64000;

}  // namespace

Tfrm_DSNMySQL::Tfrm_DSNMySQL(const QString& connectionString, QWidget* parent) : TDataSourceDialog(parent) {
  setObjectName("frm_DSNMySQL");
  setWindowTitle("DSN MySQL");

  // The stored string names the ODBC driver; here the connection needs Qt's MySQL driver.
  auto* lbNote = new QLabel("You need the Qt MySQL driver (libqt6sql6-mysql) installed.", this);
  lbNote->setObjectName("lbNote");
  QFont bold = lbNote->font();
  bold.setBold(true);
  lbNote->setFont(bold);
  lbNote->setWordWrap(true);
  // Index 0 puts the note ahead of everything else in the main layout.
  mainLayout()->insertWidget(0, lbNote);

  txtHost = new QLineEdit(this);
  txtHost->setObjectName("txtHost");
  txtPort = new QSpinBox(this);
  txtPort->setObjectName("txtPort");
  txtPort->setRange(0, kMaxPort);
  txtPort->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  txtPort->setMinimumWidth(90);
  txtDatabase = new QLineEdit(this);
  txtDatabase->setObjectName("txtDatabase");
  txtUser = new QLineEdit(this);
  txtUser->setObjectName("txtUser");
  txtPassword = new QLineEdit(this);
  txtPassword->setObjectName("txtPassword");
  txtPassword->setEchoMode(QLineEdit::Password);
  addField("lbHost", "Host :", txtHost);
  addField("lbPort", "Port :", txtPort);
  addField("lbDatabase", "Database :", txtDatabase);
  addField("lbUser", "User :", txtUser);
  addField("lbPassword", "Password :", txtPassword);

  txtHost->setText(DataSourceItem(connectionString, "server"));
  bool portRead = false;
  // An empty or non-numeric item leaves portRead false, so the default applies: "" gives 3306,
  // "3307" gives 3307.
  const int port = DataSourceItem(connectionString, "port").trimmed().toInt(&portRead);
  txtPort->setValue(portRead ? port : kDefaultPort);
  txtDatabase->setText(DataSourceItem(connectionString, "database"));
  txtUser->setText(DataSourceItem(connectionString, "UID"));
  txtPassword->setText(DataSourceItem(connectionString, "pwd"));

  LocalizeForm(this);
  localizeTestTexts();
}

QString Tfrm_DSNMySQL::ConnectionString() const {
  // Only host, port, database, user and password come from the fields; the driver name,
  // Option=2051 and the other items are fixed text. The port is always written, even when it was
  // only the default.
  return "Provider=MSDASQL.1;Persist Security Info=False;Extended Properties=\"Driver={MySQL ODBC 3.51 "
         "Driver};Server=" +
         txtHost->text() + ";Port=" + QString::number(txtPort->value()) + ";Database=" + txtDatabase->text() +
         ";UID=" + txtUser->text() + ";PWD=" + txtPassword->text() + ";Option=2051\"";
}

bool EditMySQLDataSource(QWidget* parent, QString& connectionString) {
  Tfrm_DSNMySQL dialog(connectionString, parent);
  // On Cancel the caller's string is left as it was.
  if (dialog.exec() != QDialog::Accepted) return false;
  connectionString = dialog.ConnectionString();
  return true;
}

}  // namespace kvt
