/*
 * Edits a full connection string as free text, with a menu of templates and password masking.
 * While masked, the editor shows MaskPassword's version read-only and the real string is kept in
 * hiddenText_, so ConnectionString returns the unmasked text. setPasswordShown switches between
 * the two views, and applyTemplate drops any hidden text. EditConnectionString returns the
 * original string on cancel.
 */
#include "app/import/connection_string_dialog.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QToolButton>
#include <vector>

#include "app/shell/localizer.h"
#include "core/log_file.h"
#include "db/connection_string.h"

namespace kvt {

namespace {

// One template: the object name and caption of its menu action, and the text it puts into the
// editor.
struct TTemplate {
  const char* objectName;
  const char* caption;
  QString text;
};

// Built on each call because the first template embeds the data folder, read at run time.
std::vector<TTemplate> Templates() {
  return {
      {"mnuTemplateSQLite", "SQLite",
       "Provider=SQLite;Data Source=" + QString::fromStdString(DataFolder()) + "kvt.db"},
      {"mnuTemplateMySQL", "MySQL",
       "Provider=MSDASQL.1;Persist Security Info=False;Extended Properties=\"Driver={MySQL ODBC 3.51 Driver};"
       "Server=localhost;Port=3306;Database=;UID=;PWD=;Option=2051\""},
      {"mnuTemplateMsSQL", "MS SQL Server",
       "Provider=SQLOLEDB.1;Persist Security Info=False;Initial Catalog=;Data Source=;User ID=;Password=;"},
      {"mnuTemplateMSAccess", "MS Access",
       "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=;Persist Security Info=False"},
      {"mnuTemplateODBC", "ODBC data source", "Provider=MSDASQL.1;Persist Security Info=False;Data Source="},
  };
}

}  // namespace

Tfrm_ConnectionString::Tfrm_ConnectionString(const QString& connectionString, QWidget* parent)
    : TDataSourceDialog(parent) {
  setObjectName("frm_ConnectionString");
  setWindowTitle("Connection string");
  setTestsOnOK(false);
  setMinimumWidth(560);

  memConnectionString = new QPlainTextEdit(this);
  memConnectionString->setObjectName("memConnectionString");
  memConnectionString->setTabChangesFocus(true);
  memConnectionString->setWordWrapMode(QTextOption::WrapAnywhere);
  // The minimum height is five lines of the editor's font.
  memConnectionString->setMinimumHeight(memConnectionString->fontMetrics().lineSpacing() * 5);
  auto* lbConnectionString = new QLabel("Connection string :", this);
  lbConnectionString->setObjectName("lbConnectionString");
  lbConnectionString->setBuddy(memConnectionString);

  chkShowPassword = new QCheckBox("Show password", this);
  chkShowPassword->setObjectName("chkShowPassword");
  auto* btTemplate = new QToolButton(this);
  btTemplate->setObjectName("btTemplate");
  btTemplate->setText("Templates");
  btTemplate->setPopupMode(QToolButton::InstantPopup);
  auto* popTemplates = new QMenu(btTemplate);
  popTemplates->setObjectName("popTemplates");
  for (const TTemplate& kind : Templates()) {
    QAction* action = popTemplates->addAction(kind.caption);
    action->setObjectName(kind.objectName);
    // The text is captured by value, because the list from Templates() is a temporary that is gone
    // after the loop.
    const QString text = kind.text;
    connect(action, &QAction::triggered, this, [this, text] { applyTemplate(text); });
  }
  btTemplate->setMenu(popTemplates);

  lbMasked = new QLabel("The password is hidden: tick \"Show password\" to edit the string.", this);
  lbMasked->setObjectName("lbMasked");
  lbMasked->setWordWrap(true);
  lbMasked->setEnabled(false);  // a quiet hint

  auto* options = new QHBoxLayout;
  options->addWidget(chkShowPassword);
  options->addStretch(1);
  options->addWidget(btTemplate);
  fields()->addRow(lbConnectionString);
  fields()->addRow(memConnectionString);
  fields()->addRow(lbMasked);
  fields()->addRow(options);

  // The text is set before setPasswordShown(false), which reads it back through ConnectionString
  // and masks it when it holds a password.
  memConnectionString->setPlainText(connectionString);
  setPasswordShown(false);
  connect(chkShowPassword, &QCheckBox::toggled, this, &Tfrm_ConnectionString::setPasswordShown);

  LocalizeForm(this);
  localizeTestTexts();
}

QString Tfrm_ConnectionString::editorText() const {
  // One line: breaks come only from wrapping or pasting.
  return memConnectionString->toPlainText().remove('\r').remove('\n').trimmed();
}

// While masked, the editor holds the masked text, so the stored original is returned instead.
QString Tfrm_ConnectionString::ConnectionString() const { return masked_ ? hiddenText_ : editorText(); }

void Tfrm_ConnectionString::setPasswordShown(bool shown) {
  // When shown differs from the box, this only sets the box, and the toggled signal re-enters with
  // matching state. The constructor's call has the box unticked and shown false, so it goes
  // straight to masking.
  if (chkShowPassword->isChecked() != shown) {
    chkShowPassword->setChecked(shown);  // comes back here through toggled
    return;
  }
  // Read before the editor changes: when unmasking it yields hiddenText_, and when masking it
  // yields the text as edited.
  const QString text = ConnectionString();
  const QString maskedText = MaskPassword(text);
  // A string that MaskPassword leaves unchanged has no password, so it stays editable even with
  // the box unticked.
  masked_ = !shown && maskedText != text;
  hiddenText_ = masked_ ? text : QString();
  memConnectionString->setPlainText(masked_ ? maskedText : text);
  memConnectionString->setReadOnly(masked_);
  lbMasked->setVisible(masked_);
}

void Tfrm_ConnectionString::applyTemplate(const QString& connectionString) {
  // A template replaces the whole string and hides nothing, so masking is cleared whatever the box
  // shows; the text stays editable until the box is toggled.
  masked_ = false;
  hiddenText_.clear();
  memConnectionString->setPlainText(connectionString);
  memConnectionString->setReadOnly(false);
  lbMasked->setVisible(false);
  memConnectionString->setFocus();
}

QString EditConnectionString(QWidget* parent, const QString& connectionString) {
  Tfrm_ConnectionString dialog(connectionString, parent);
  // On cancel the original string comes back, so the caller can assign the result in every case.
  if (dialog.exec() != QDialog::Accepted) return connectionString;
  return dialog.ConnectionString();
}

}  // namespace kvt
