/*
 * Implements the group list dialog and the free functions around it. Every edit works directly on
 * the shared GroupList(). After each change fill() rebuilds the tree from that list, so a row's
 * position in the tree is its index in GroupList(). OK saves the list to GroupsFile() and records
 * the current row in chosen_, while None records -1; ChooseGroup reads chosenIndex() after exec.
 * LoadApplicationGroups loads the list at start-up and sets a damaged file aside.
 */
#include "app/reports/groups_dialog.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/reports/group_dialog.h"
#include "app/shell/error_box.h"
#include "app/shell/localizer.h"
#include "core/log_file.h"
#include "reports/list_file_text.h"

namespace kvt {

Tfrm_Groups::Tfrm_Groups(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Groups"));
  resize(700, 380);
  lstv = new QTreeWidget(this);
  lstv->setObjectName(QStringLiteral("lstv"));
  lstv->setColumnCount(2);
  lstv->setHeaderLabels({QStringLiteral("Group"), QStringLiteral("Items")});
  lstv->setRootIsDecorated(false);
  lstv->setSelectionBehavior(QAbstractItemView::SelectRows);
  lstv->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lstv->setColumnWidth(0, 160);
  lstv->setColumnWidth(1, 500);
  lstv->setAlternatingRowColors(true);
  auto makeButton = [this](const char* name, const QString& text) {
    auto* button = new QPushButton(text, this);
    button->setObjectName(QString::fromLatin1(name));
    return button;
  };
  btAdd = makeButton("btAdd", QStringLiteral("Add"));
  btModify = makeButton("btModify", QStringLiteral("Modify"));
  btDelete = makeButton("btDelete", QStringLiteral("Delete"));
  btOK = makeButton("btOK", QStringLiteral("OK"));
  btOK->setDefault(true);
  btOK->setEnabled(false);
  btCancel = makeButton("btCancel", QStringLiteral("Cancel"));
  btNone = makeButton("btNone", QStringLiteral("None"));
  btNone->setToolTip(QStringLiteral("Search without a group"));
  auto* edit = new QHBoxLayout;
  edit->addWidget(btAdd);
  edit->addWidget(btModify);
  edit->addWidget(btDelete);
  edit->addStretch();
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(btNone);
  bottom->addStretch();
  bottom->addWidget(btOK);
  bottom->addWidget(btCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lstv, 1);
  layout->addLayout(edit);
  layout->addLayout(bottom);
  // The edit and OK commands run inside RunGuarded with this window as owner; None, Cancel and the
  // selection handler are connected directly.
  connect(btAdd, &QPushButton::clicked, this, [this] { RunGuarded(this, [this] { btAddClick(); }); });
  connect(btModify, &QPushButton::clicked, this, [this] { RunGuarded(this, [this] { btModifyClick(); }); });
  connect(btDelete, &QPushButton::clicked, this, [this] { RunGuarded(this, [this] { btDeleteClick(); }); });
  connect(btOK, &QPushButton::clicked, this, [this] { RunGuarded(this, [this] { btOKClick(); }); });
  connect(btNone, &QPushButton::clicked, this, &Tfrm_Groups::btNoneClick);
  connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(lstv, &QTreeWidget::currentItemChanged, this, &Tfrm_Groups::lstvChange);
  // A double-click confirms only a selected row, and unlike OK it does not call SaveGroups, so
  // edits made in this dialog stay in memory.
  connect(lstv, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
    if (item && item->isSelected()) {
      chosen_ = currentIndex();
      accept();
    }
  });
  LocalizeForm(this);
  // The %s placeholder is later filled in btDeleteClick by a plain text replace, not by
  // QString::arg.
  deleteConfirm_ = LocalizedString(this, QStringLiteral("sDeleteGroupComfirm"),
                                   QStringLiteral("Do you want to delete the group \"%s\" ?"));
  // Runs last so that the button states match the first selected row.
  fill();
}

void Tfrm_Groups::fill() {
  lstv->clear();
  // One row per group, in list order, so the position returned by currentIndex() indexes
  // GroupList() directly.
  for (const auto& group : GroupList())
    new QTreeWidgetItem(lstv, {group->Name, GroupItemsText(group->Items)});
  // Selecting the first row enables OK, Modify and Delete from the start; with an empty list
  // lstvChange leaves them disabled.
  if (lstv->topLevelItemCount() > 0) {
    lstv->setCurrentItem(lstv->topLevelItem(0));
    lstv->topLevelItem(0)->setSelected(true);
  }
  lstvChange();
}

int Tfrm_Groups::currentIndex() const {
  QTreeWidgetItem* item = lstv->currentItem();
  // -1 when no item is current, as on an empty list or after None.
  return item ? lstv->indexOfTopLevelItem(item) : -1;
}

void Tfrm_Groups::lstvChange() {
  const bool current = currentIndex() >= 0;
  btOK->setEnabled(current);
  btModify->setEnabled(current);
  btDelete->setEnabled(current);
}

void Tfrm_Groups::btAddClick() {
  auto group = std::make_shared<TGroup>();
  // A cancelled edit discards the new group, which the shared pointer frees on return.
  if (!EditGroup(this, *group)) return;
  RemoveBlankLines(group->Items);
  GroupList().push_back(group);
  fill();
}

void Tfrm_Groups::btModifyClick() {
  const int index = currentIndex();
  if (index < 0) return;
  // The group is edited in place; EditGroup writes back only on acceptance, so a cancel leaves it
  // unchanged and skips the refill.
  if (EditGroup(this, *GroupList()[index])) fill();
}

void Tfrm_Groups::btDeleteClick() {
  const int index = currentIndex();
  if (index < 0) return;
  QString question = deleteConfirm_;
  // With the default text and a group named Sales, the question reads: Do you want to delete the
  // group "Sales" ?
  question.replace(QStringLiteral("%s"), GroupList()[index]->Name);
  if (QMessageBox::warning(this, QStringLiteral("Elimina gruppo"), question, QMessageBox::Yes | QMessageBox::No,
                           QMessageBox::No) != QMessageBox::Yes)
    return;
  // A search holding the group keeps its own copy of the items.
  GroupList().erase(GroupList().begin() + index);
  // The refill renumbers the rows so that they match the shortened list.
  fill();
}

void Tfrm_Groups::btOKClick() {
  // The list is saved before the dialog closes, so the file holds every add, modify and delete
  // made in it.
  SaveGroups(GroupsFile(), GroupList());
  chosen_ = currentIndex();
  accept();
}

void Tfrm_Groups::btNoneClick() {
  lstv->clearSelection();
  lstv->setCurrentItem(nullptr);
  // Clearing the current item as well keeps currentIndex() consistent with the -1 given to the
  // caller.
  chosen_ = -1;
  accept();
}

// index is written only on acceptance; after a cancel the caller's value is untouched.
bool ChooseGroup(QWidget* owner, int& index) {
  Tfrm_Groups window(owner);
  if (window.exec() != QDialog::Accepted) return false;
  index = window.chosenIndex();
  return true;
}

bool EditGroup(QWidget* owner, TGroup& group) {
  Tfrm_Group window(owner);
  window.txtName->setText(group.Name);
  // Items go into the memo one per line, and the same line breaks split them back into items when
  // the dialog is confirmed.
  window.mem->setPlainText(group.Items.join(QLatin1Char('\n')));
  if (window.exec() != QDialog::Accepted) return false;
  // The name is stored as typed, including surrounding spaces; only the check that enables OK
  // trims it.
  group.Name = window.txtName->text();
  QStringList items = window.mem->toPlainText().split(QLatin1Char('\n'));
  RemoveBlankLines(items);
  group.Items = items;
  return true;
}

QString GroupsFile() { return GroupsFileName(QString::fromStdString(DataFolder())); }

// Returns an empty string on success. On any std::exception the in-memory list is cleared so that
// a partly read list is not used, and the message from SetDamagedListFileAside, built with the
// error text, is returned.
QString LoadApplicationGroups() {
  try {
    LoadGroups(GroupsFile(), GroupList());
    return {};
  } catch (const std::exception& error) {
    GroupList().clear();
    return SetDamagedListFileAside(GroupsFile(), QString::fromUtf8(error.what()));
  }
}

}  // namespace kvt
