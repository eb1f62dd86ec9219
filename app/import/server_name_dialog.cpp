/*
 * A small modal dialog asks for a server name. The proposal is cut to kMaxNameLength characters
 * and preselected, so typing replaces it, and the edit accepts no more characters than that.
 * AskServerName passes the caller's current name in as the proposal and writes back the typed text
 * only on OK.
 */
#include "app/import/server_name_dialog.h"

#include <QBoxLayout>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace kvt {

namespace {
const char* const kPrompt = "Type the server name (max 4 characters)";
}

TServerNameDialog::TServerNameDialog(const QString& proposal, QWidget* parent) : QDialog(parent) {
  setObjectName("dlgServerName");
  setWindowTitle(kPrompt);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(14, 12, 14, 12);
  layout->setSpacing(8);
  auto* lbPrompt = new QLabel(kPrompt, this);
  lbPrompt->setObjectName("lbPrompt");
  layout->addWidget(lbPrompt);

  // A longer proposal is cut to the limit, e.g. "SERVER1" with a limit of 4 shows as "SERV".
  txtName = new QLineEdit(proposal.left(kMaxNameLength), this);
  txtName->setObjectName("txtName");
  txtName->setMaxLength(kMaxNameLength);
  txtName->selectAll();
  layout->addWidget(txtName);

  auto* buttons = new QDialogButtonBox(this);
  QPushButton* btOK = buttons->addButton("OK", QDialogButtonBox::AcceptRole);
  btOK->setObjectName("btOK");
  // Default button, so Enter in the edit accepts the dialog.
  btOK->setDefault(true);
  buttons->addButton("Cancel", QDialogButtonBox::RejectRole)->setObjectName("btCancel");
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);

  // Wide enough for the prompt in the dialog's own font, whatever the language settings.
  setMinimumWidth(fontMetrics().averageCharWidth() * (static_cast<int>(qstrlen(kPrompt)) + 8));
}

QString TServerNameDialog::name() const { return txtName->text(); }

bool TServerNameDialog::AskServerName(QWidget* parent, QString& name) {
  TServerNameDialog dialog(name, parent);
  if (dialog.exec() != QDialog::Accepted) return false;
  // The text is passed back as typed, with no trimming; it can be empty.
  name = dialog.name();
  return true;
}

}  // namespace kvt
