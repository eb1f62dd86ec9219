/*
 * Provides the shared frame of the connection-string dialogs: a form that subclasses fill with
 * fields, and a row with Test, OK and Cancel. Test and OK both go through tryConnection, which
 * reads the subclass's ConnectionString on the window's thread and hands it to
 * TestConnectionString on a worker behind a busy dialog, turning any thrown exception into a
 * message. DataSourceItem reads one named value out of such a string.
 */
#include "app/import/data_source_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>

#include "app/import/import_runner.h"
#include "app/shell/dialog_message.h"
#include "app/shell/error_box.h"
#include "app/shell/localizer.h"
#include "db/connection.h"

namespace kvt {

namespace {

// A dialect value that selects no statement: a test only opens the database.
constexpr auto kOpenOnly = static_cast<TSQLSyntax>(4);

}  // namespace

// The first item whose name matches wins, and its value is returned untrimmed from just after the
// first "=". For example, "Server=db; UID = sa" with name "uid" splits into "Server=db" and " UID
// = sa"; the trimmed name "UID" matches, so the result is " sa". Pieces without "=", such as the
// empty ones between two adjacent separators, are skipped.
QString DataSourceItem(const QString& connectionString, const QString& name) {
  // Static, so the pattern is built once and shared by every call.
  static const QRegularExpression separators(QStringLiteral("[;\"]"));
  for (const QString& item : connectionString.split(separators)) {
    const qsizetype equals = item.indexOf('=');
    if (equals < 0) continue;
    if (item.left(equals).trimmed().compare(name.trimmed(), Qt::CaseInsensitive) == 0)
      return item.mid(equals + 1);
  }
  return {};
}

void TestConnectionString(const QString& connectionString) {
  Connection probe;
  probe.Open(connectionString, kOpenOnly);
  probe.Close();
}

// fields_ is created without a parent and is owned by layout_ once it is added there.
TDataSourceDialog::TDataSourceDialog(QWidget* parent) : QDialog(parent) {
  fields_ = new QFormLayout;
  fields_->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
  fields_->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  fields_->setHorizontalSpacing(12);
  fields_->setVerticalSpacing(8);

  auto* btTest = new QPushButton("Test", this);
  btTest->setObjectName("btTest");
  // The default is OK, so Enter should not land on Test just because Test has focus.
  btTest->setAutoDefault(false);
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* btOK = buttons->addButton("OK", QDialogButtonBox::AcceptRole);
  btOK->setObjectName("btOK");
  btOK->setDefault(true);
  QPushButton* btCancel = buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
  btCancel->setObjectName("btCancel");
  auto* buttonRow = new QHBoxLayout;
  buttonRow->addWidget(btTest);
  buttonRow->addStretch(1);
  buttonRow->addWidget(buttons);

  layout_ = new QVBoxLayout(this);
  layout_->setContentsMargins(18, 16, 18, 14);
  layout_->setSpacing(12);
  layout_->addLayout(fields_);
  layout_->addStretch(1);
  layout_->addLayout(buttonRow);
  setMinimumWidth(420);

  connect(btTest, &QPushButton::clicked, this, &TDataSourceDialog::btTestClick);
  // OK is wired to btOKClick rather than to the box's accepted signal, so the dialog closes only
  // when btOKClick calls accept.
  connect(btOK, &QPushButton::clicked, this, &TDataSourceDialog::btOKClick);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void TDataSourceDialog::addField(const char* labelName, const QString& label, QWidget* field) {
  auto* caption = new QLabel(label, this);
  caption->setObjectName(labelName);
  caption->setBuddy(field);
  fields_->addRow(caption, field);
}

// The line edit sits in a row widget beside the browse button, and that row is what goes into the
// form.
void TDataSourceDialog::addFileField(const char* labelName, const QString& label, QLineEdit* field,
                                     std::function<void()> browse) {
  auto* btBrowse = new QToolButton(this);
  btBrowse->setObjectName("btBrowse");
  btBrowse->setText(QString::fromUtf8("\u2026"));
  btBrowse->setToolTip("Browse");
  auto* row = new QWidget(this);
  auto* rowLayout = new QHBoxLayout(row);
  rowLayout->setContentsMargins(0, 0, 0, 0);
  rowLayout->setSpacing(4);
  rowLayout->addWidget(field, 1);
  rowLayout->addWidget(btBrowse);
  addField(labelName, label, row);
  // addField made the row the label's buddy, so the label is pointed back at the line edit: its
  // mnemonic then focuses the edit itself.
  if (auto* caption = qobject_cast<QLabel*>(fields_->labelForField(row))) caption->setBuddy(field);
  connect(btBrowse, &QToolButton::clicked, this, std::move(browse));
}

// Each call passes the current text along with its key, so a missing entry leaves the English text
// in place.
void TDataSourceDialog::localizeTestTexts() {
  sConnectSuccessfully = LocalizedString(this, "sConnectSuccessfully", sConnectSuccessfully);
  sTestTitle = LocalizedString(this, "sTestTitle", sTestTitle);
}

QString TDataSourceDialog::tryConnection() {
  // Read here, on the window's thread, and captured by value, so the worker never touches a
  // widget.
  const QString connectionString = ConnectionString();
  try {
    RunBusyWork(this, sTestTitle, QStringLiteral("Connecting..."),
                [connectionString] { TestConnectionString(connectionString); });
    return {};
  } catch (const std::exception& error) {
    const QString message = QString::fromUtf8(error.what());
    // An exception with an empty text still yields a non-empty result, because callers treat "" as
    // success.
    return message.isEmpty() ? QStringLiteral("Unknown error.") : message;
  }
}

void TDataSourceDialog::btTestClick() {
  const QString error = tryConnection();
  if (!error.isEmpty()) {
    ShowDialogError(this, error);
    return;
  }
  ShowDialogMessage(this, {QMessageBox::Information, sTestTitle, sConnectSuccessfully});
}

void TDataSourceDialog::btOKClick() {
  // With testsOnOK_ cleared, OK accepts without connecting; a failed test leaves the dialog open.
  if (testsOnOK_) {
    const QString error = tryConnection();
    if (!error.isEmpty()) {
      ShowDialogError(this, error);
      return;
    }
  }
  accept();
}

}  // namespace kvt
