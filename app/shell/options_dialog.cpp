/*
 * A modal dialog that edits how the data module's DomainList gets the local domains. The method is
 * one of four radio buttons, and the URL and file fields apply to two of them. The constructor
 * fills the controls from DomainList and then localizes them. OK writes the choices back and saves
 * the settings, closing only when the save succeeds; Cancel leaves the list untouched. ShowOptions
 * runs the dialog and reports whether it was accepted.
 */
#include "app/shell/options_dialog.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/shell/data_module.h"
#include "app/shell/error_box.h"
#include "app/shell/file_dialogs.h"
#include "app/shell/localizer.h"

namespace kvt {

Tfrm_Options::Tfrm_Options(QWidget* parent) : QDialog(parent) {
  setObjectName("frm_Options");
  setWindowTitle("Options");

  pgcOptions = new QTabWidget(this);
  pgcOptions->setObjectName("pgcOptions");
  auto* tsLocalDomains = new QWidget;
  tsLocalDomains->setObjectName("tsLocalDomains");
  pgcOptions->addTab(tsLocalDomains, "Local domains");

  auto* lbMethod = new QLabel("Select the method used to obtain local domains", tsLocalDomains);
  lbMethod->setObjectName("lbMethod");
  rbNone = new QRadioButton("None", tsLocalDomains);
  rbNone->setObjectName("rbNone");
  rbAPI = new QRadioButton("API", tsLocalDomains);
  rbAPI->setObjectName("rbAPI");
  rbURL = new QRadioButton("URL", tsLocalDomains);
  rbURL->setObjectName("rbURL");
  rbFile = new QRadioButton("File", tsLocalDomains);
  rbFile->setObjectName("rbFile");
  txtURL = new QLineEdit(tsLocalDomains);
  txtURL->setObjectName("txtURL");
  txtURL->setPlaceholderText("https://");
  txtURL->setMinimumWidth(320);
  txtFile = new QLineEdit(tsLocalDomains);
  txtFile->setObjectName("txtFile");
  auto* btBrowseFile = new QToolButton(tsLocalDomains);
  btBrowseFile->setObjectName("btBrowseFile");
  btBrowseFile->setText(QString::fromUtf8("\u2026"));
  btBrowseFile->setToolTip("Choose the file");

  // The button ids are the method values themselves, so checkedId and button(id) convert directly
  // between the radio buttons and DomainList's method.
  methods = new QButtonGroup(this);
  methods->addButton(rbNone, dgmNone);
  methods->addButton(rbAPI, dgmAPI);
  methods->addButton(rbURL, dgmURL);
  methods->addButton(rbFile, dgmFile);

  // Column 0's minimum width indents the fields under their radio buttons, row 1 adds a small gap,
  // and the stretch on row 8 keeps the content at the top.
  auto* page = new QGridLayout(tsLocalDomains);
  page->setContentsMargins(16, 14, 16, 16);
  page->setVerticalSpacing(8);
  page->setColumnMinimumWidth(0, 22);
  page->addWidget(lbMethod, 0, 0, 1, 3);
  page->setRowMinimumHeight(1, 4);
  page->addWidget(rbNone, 2, 0, 1, 3);
  page->addWidget(rbAPI, 3, 0, 1, 3);
  page->addWidget(rbURL, 4, 0, 1, 3);
  page->addWidget(txtURL, 5, 1, 1, 2);
  page->addWidget(rbFile, 6, 0, 1, 3);
  page->addWidget(txtFile, 7, 1);
  page->addWidget(btBrowseFile, 7, 2);
  page->setColumnStretch(1, 1);
  page->setRowStretch(8, 1);

  auto* buttons = new QDialogButtonBox(this);
  QPushButton* btOK = buttons->addButton("OK", QDialogButtonBox::AcceptRole);
  btOK->setObjectName("btOK");
  btOK->setDefault(true);
  QPushButton* btCancel = buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
  btCancel->setObjectName("btCancel");

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pgcOptions);
  layout->addWidget(buttons);
  // With a fixed size constraint, the dialog takes the size of its content and cannot be resized.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  connect(btOK, &QPushButton::clicked, this, &Tfrm_Options::btOKClick);
  // OK is wired through clicked rather than accepted, so btOKClick can keep the dialog open.
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // idToggled fires for the button losing its check as well as the one gaining it; updateFields
  // reads every state, so either call gives the same result.
  connect(methods, &QButtonGroup::idToggled, this, &Tfrm_Options::updateFields);
  connect(btBrowseFile, &QToolButton::clicked, this, [this] {
    const QString fileName = ChooseOpenFile(this, "Local domains file", txtFile->text(), QString());
    if (!fileName.isEmpty()) txtFile->setText(fileName);
  });

  const TDomainList& domains = DM().DomainList;
  txtURL->setText(domains.URL());
  txtFile->setText(domains.FileName());
  // A stored method with no matching button falls back to None.
  QAbstractButton* current = methods->button(domains.Method());
  (current ? current : rbNone)->setChecked(true);
  updateFields();

  LocalizeForm(this);
  // The fallback passed here is the member's own initial text, which the language file's STRINGS
  // may replace.
  sSelectDomailListRetrive = LocalizedString(this, "sSelectDomailListRetrive", sSelectDomailListRetrive);
}

bool Tfrm_Options::ShowOptions(QWidget* parent) {
  Tfrm_Options dialog(parent);
  return dialog.exec() == QDialog::Accepted;
}

void Tfrm_Options::btOKClick() {
  TDomainList& domains = DM().DomainList;
  // The fields are kept as typed, even for the methods that do not use them.
  domains.SetURL(txtURL->text());
  domains.SetFileName(txtFile->text());
  // A negative id means no radio button is checked. The dialog stays open, and the typed fields
  // have already been stored in the list without being saved.
  if (methods->checkedId() < 0) {
    ShowErrorBox(this, sSelectDomailListRetrive);
    return;
  }
  domains.SetMethod(methods->checkedId());
  // A failed save leaves the dialog open, so the user can retry or cancel.
  if (RunGuarded(this, [] { DM().SaveSettings(); })) accept();
}

// The browse button has no member, so it is found by its object name.
void Tfrm_Options::updateFields() {
  txtURL->setEnabled(rbURL->isChecked());
  txtFile->setEnabled(rbFile->isChecked());
  if (auto* browse = findChild<QToolButton*>("btBrowseFile")) browse->setEnabled(rbFile->isChecked());
}

}  // namespace kvt
