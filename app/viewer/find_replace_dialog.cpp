/*
 * Builds a modeless find dialog or, with withReplace, a replace dialog: text fields, two check
 * boxes, an Up/Down group and a column of buttons. The getters read the widgets' current state and
 * the setters prefill them. The buttons only emit findNext() or replace(all), so the connected
 * window does the searching. The replace field and its two buttons exist only in the replace
 * dialog.
 */
#include "app/viewer/find_replace_dialog.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kvt {

TFindReplaceDialog::TFindReplaceDialog(bool withReplace, QWidget* parent) : QDialog(parent) {
  setObjectName(withReplace ? "rdlg" : "fdlg");
  setWindowTitle(withReplace ? "Replace" : "Find");
  setModal(false);

  auto* fields = new QFormLayout;
  txtFind = new QLineEdit(this);
  txtFind->setObjectName("txtFind");
  fields->addRow("Fi&nd what:", txtFind);
  if (withReplace) {
    // txtReplace stays null in a find dialog; replaceText() and setReplaceText() test for that.
    txtReplace = new QLineEdit(this);
    txtReplace->setObjectName("txtReplace");
    fields->addRow("Re&place with:", txtReplace);
  }
  chkWholeWord = new QCheckBox("Match &whole word only", this);
  chkWholeWord->setObjectName("chkWholeWord");
  chkMatchCase = new QCheckBox("Match &case", this);
  chkMatchCase->setObjectName("chkMatchCase");
  auto* direction = new QGroupBox("Direction", this);
  optUp = new QRadioButton("&Up", direction);
  optUp->setObjectName("optUp");
  optDown = new QRadioButton("&Down", direction);
  optDown->setObjectName("optDown");
  // Down is the starting direction; both radio buttons share the group box, so checking one clears
  // the other.
  optDown->setChecked(true);
  auto* directionLayout = new QHBoxLayout(direction);
  directionLayout->addWidget(optUp);
  directionLayout->addWidget(optDown);
  auto* options = new QHBoxLayout;
  auto* checks = new QVBoxLayout;
  checks->addWidget(chkWholeWord);
  checks->addWidget(chkMatchCase);
  options->addLayout(checks);
  options->addWidget(direction);

  auto* buttons = new QVBoxLayout;
  auto* btFindNext = new QPushButton("&Find Next", this);
  btFindNext->setObjectName("btFindNext");
  // As the default button, it is pressed by Enter in either text field.
  btFindNext->setDefault(true);
  connect(btFindNext, &QPushButton::clicked, this, &TFindReplaceDialog::findNext);
  buttons->addWidget(btFindNext);
  if (withReplace) {
    auto* btReplace = new QPushButton("&Replace", this);
    btReplace->setObjectName("btReplace");
    // false replaces the current match only; Replace All emits true.
    connect(btReplace, &QPushButton::clicked, this, [this] { emit replace(false); });
    auto* btReplaceAll = new QPushButton("Replace &All", this);
    btReplaceAll->setObjectName("btReplaceAll");
    connect(btReplaceAll, &QPushButton::clicked, this, [this] { emit replace(true); });
    buttons->addWidget(btReplace);
    buttons->addWidget(btReplaceAll);
  }
  auto* btCancel = new QPushButton("Cancel", this);
  btCancel->setObjectName("btCancel");
  // reject() hides the dialog without emitting either search signal.
  connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
  buttons->addWidget(btCancel);
  buttons->addStretch();

  auto* left = new QVBoxLayout;
  left->addLayout(fields);
  left->addLayout(options);
  auto* layout = new QHBoxLayout(this);
  // The fields take the spare width; the button column keeps its size, and its stretch holds the
  // buttons at the top.
  layout->addLayout(left, 1);
  layout->addLayout(buttons);
}

QString TFindReplaceDialog::findText() const { return txtFind->text(); }
// Empty in a find dialog, which has no replace field.
QString TFindReplaceDialog::replaceText() const { return txtReplace ? txtReplace->text() : QString(); }
bool TFindReplaceDialog::wholeWord() const { return chkWholeWord->isChecked(); }
bool TFindReplaceDialog::matchCase() const { return chkMatchCase->isChecked(); }
bool TFindReplaceDialog::down() const { return optDown->isChecked(); }

void TFindReplaceDialog::setFindText(const QString& text) { txtFind->setText(text); }
void TFindReplaceDialog::setReplaceText(const QString& text) {
  if (txtReplace) txtReplace->setText(text);
}
void TFindReplaceDialog::setOptions(bool down, bool matchCase, bool wholeWord) {
  (down ? optDown : optUp)->setChecked(true);
  chkMatchCase->setChecked(matchCase);
  chkWholeWord->setChecked(wholeWord);
}

}  // namespace kvt
