/*
 * Builds the modal editor for one account group: a name row above a memo of items, with OK and
 * Cancel aligned right below. OK starts disabled and is checked again by memChange on each memo
 * edit. OK and Cancel close the dialog with accept or reject, and the caller reads txtName and mem
 * afterwards.
 */
#include "app/reports/group_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/shell/localizer.h"

namespace kvt {

Tfrm_Group::Tfrm_Group(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Group"));
  resize(380, 420);
  lbName = new QLabel(QStringLiteral("Name :"), this);
  lbName->setObjectName(QStringLiteral("lbName"));
  txtName = new QLineEdit(this);
  txtName->setObjectName(QStringLiteral("txtName"));
  mem = new QPlainTextEdit(this);
  mem->setObjectName(QStringLiteral("mem"));
  mem->setPlaceholderText(QStringLiteral("One account or domain per line:\njoe@example.com\nexample.org\njoe@"));
  btOK = new QPushButton(QStringLiteral("OK"), this);
  btOK->setObjectName(QStringLiteral("btOK"));
  // Setting the memo's text before the dialog is shown emits textChanged, so memChange runs and
  // can enable OK for a group that already has a name and items.
  btOK->setEnabled(false);
  btOK->setDefault(true);
  btCancel = new QPushButton(QStringLiteral("Cancel"), this);
  btCancel->setObjectName(QStringLiteral("btCancel"));
  auto* top = new QHBoxLayout;
  top->addWidget(lbName);
  top->addWidget(txtName, 1);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch();
  bottom->addWidget(btOK);
  bottom->addWidget(btCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(mem, 1);
  layout->addLayout(bottom);
  connect(mem, &QPlainTextEdit::textChanged, this, &Tfrm_Group::memChange);
  connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
  LocalizeForm(this);
}

void Tfrm_Group::memChange() {
  // The memo text is not trimmed, so a memo holding only a line break still counts as content.
  btOK->setEnabled(!mem->toPlainText().isEmpty() && !txtName->text().trimmed().isEmpty());
}

}  // namespace kvt
