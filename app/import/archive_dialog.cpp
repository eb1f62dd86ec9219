/*
 * Shows archive entries as tickable rows in a modal dialog and returns the ticked ones. The
 * constructor fills the list with every row ticked and wires a context menu whose three actions
 * set, clear or flip every tick box. btOKClick refuses to close while nothing is ticked, and
 * ChooseArchiveEntries reads checkedEntries only after the dialog was accepted. ListArchiveLogs
 * converts the core reader's std::string names into a QStringList.
 */
#include "app/import/archive_dialog.h"

#include <QDialogButtonBox>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/shell/dialog_message.h"
#include "app/shell/localizer.h"
#include "core/archive.h"

namespace kvt {

Tfrm_ZIPfiles::Tfrm_ZIPfiles(const QStringList& entries, QWidget* parent) : QDialog(parent) {
  setObjectName("frm_ZIPfiles");
  setWindowTitle("Contenuto file ZIP");

  lstFiles = new QListWidget(this);
  lstFiles->setObjectName("lstFiles");
  // Extended selection only highlights rows; the tick boxes decide what checkedEntries returns and
  // what the menu actions change.
  lstFiles->setSelectionMode(QAbstractItemView::ExtendedSelection);
  lstFiles->setAlternatingRowColors(true);
  lstFiles->setUniformItemSizes(true);
  for (const QString& entry : entries) {
    auto* item = new QListWidgetItem(entry, lstFiles);
    // User-checkable gives each row a tick box the user can toggle, and every row starts checked.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Checked);
  }

  popFiles = new QMenu(this);
  popFiles->setObjectName("popFiles");
  QAction* mnuSelectAll = popFiles->addAction("Select all");
  mnuSelectAll->setObjectName("mnuSelectAll");
  QAction* mnuUnselectAll = popFiles->addAction("Unselect all");
  mnuUnselectAll->setObjectName("mnuUnselectAll");
  popFiles->addSeparator();
  QAction* mnuRevertSelection = popFiles->addAction("Revert selection");
  mnuRevertSelection->setObjectName("mnuRevertSelection");
  lstFiles->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(lstFiles, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& position) { popFiles->popup(lstFiles->viewport()->mapToGlobal(position)); });
  connect(mnuSelectAll, &QAction::triggered, this, &Tfrm_ZIPfiles::mnuSelectAllClick);
  connect(mnuUnselectAll, &QAction::triggered, this, &Tfrm_ZIPfiles::mnuUnselectAllClick);
  connect(mnuRevertSelection, &QAction::triggered, this, &Tfrm_ZIPfiles::mnuRevertSelectionClick);

  auto* buttons = new QDialogButtonBox(this);
  QPushButton* btOK = buttons->addButton("OK", QDialogButtonBox::AcceptRole);
  btOK->setObjectName("btOK");
  btOK->setDefault(true);
  QPushButton* btCancel = buttons->addButton("Annulla", QDialogButtonBox::RejectRole);
  btCancel->setObjectName("btCancel");
  // OK goes to btOKClick instead of the box's accepted signal so the empty check can keep the
  // dialog open; Cancel rejects directly.
  connect(btOK, &QPushButton::clicked, this, &Tfrm_ZIPfiles::btOKClick);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(12, 12, 12, 12);
  layout->setSpacing(10);
  layout->addWidget(lstFiles, 1);
  layout->addWidget(buttons);
  resize(360, 420);

  LocalizeForm(this);
}

QStringList Tfrm_ZIPfiles::checkedEntries() const {
  QStringList checked;
  for (int row = 0; row < lstFiles->count(); ++row)
    if (lstFiles->item(row)->checkState() == Qt::Checked) checked << lstFiles->item(row)->text();
  return checked;
}

void Tfrm_ZIPfiles::setAllChecked(bool checked) {
  for (int row = 0; row < lstFiles->count(); ++row)
    lstFiles->item(row)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

void Tfrm_ZIPfiles::mnuSelectAllClick() { setAllChecked(true); }

void Tfrm_ZIPfiles::mnuUnselectAllClick() { setAllChecked(false); }

void Tfrm_ZIPfiles::mnuRevertSelectionClick() {
  for (int row = 0; row < lstFiles->count(); ++row) {
    QListWidgetItem* item = lstFiles->item(row);
    // Each row flips on its own: ticked, unticked, ticked becomes unticked, ticked, unticked.
    item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
  }
}

void Tfrm_ZIPfiles::btOKClick() {
  // With no ticked entry the dialog stays open after the error, so an accepted dialog never hands
  // back an empty choice.
  if (checkedEntries().isEmpty()) {
    ShowDialogError(this, "You have to choose at least one file.");
    return;
  }
  accept();
}

QStringList ListArchiveLogs(const QString& archive) {
  QStringList logs;
  // Calls the std::string overload of the same name with the converted path, and converts each
  // returned name back.
  for (const std::string& name : ListArchiveLogs(archive.toStdString())) logs << QString::fromStdString(name);
  return logs;
}

bool ChooseArchiveEntries(QWidget* parent, const QStringList& entries, QStringList& chosen) {
  Tfrm_ZIPfiles dialog(entries, parent);
  // On cancel chosen is not modified.
  if (dialog.exec() != QDialog::Accepted) return false;
  chosen = dialog.checkedEntries();
  return true;
}

}  // namespace kvt
