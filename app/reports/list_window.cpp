/*
 * Builds the modal pick list over a string model. upper_ keeps an upper-case copy of the items in
 * the same order, so txtSearchChange can match prefixes in any case and select the row with the
 * same index. The search field passes Up and Down to the list, OK requires a selection, and
 * changeEvent rejects the dialog when a window outside it becomes active. PickFromList runs the
 * dialog and returns the selected row.
 */
#include "app/reports/list_window.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStringListModel>
#include <QVBoxLayout>

#include "app/shell/error_box.h"
#include "app/shell/localizer.h"

namespace kvt {

Tfrm_List::Tfrm_List(const QStringList& items, QWidget* parent)
    : QDialog(parent), model_(new QStringListModel(items, this)) {
  setWindowTitle(QStringLiteral("List"));
  resize(340, 440);
  auto* pnlTop = new QWidget(this);
  pnlTop->setObjectName(QStringLiteral("pnlTop"));
  txtSearch = new QLineEdit(pnlTop);
  txtSearch->setObjectName(QStringLiteral("txtSearch"));
  txtSearch->setPlaceholderText(QStringLiteral("Search"));
  txtSearch->setClearButtonEnabled(true);
  auto* topLayout = new QHBoxLayout(pnlTop);
  topLayout->setContentsMargins(0, 0, 0, 0);
  topLayout->addWidget(txtSearch);
  lst = new QListView(this);
  lst->setObjectName(QStringLiteral("lst"));
  lst->setModel(model_);
  lst->setUniformItemSizes(true);  // large lists lay out on demand
  lst->setEditTriggers(QAbstractItemView::NoEditTriggers);
  auto* pnlBottom = new QWidget(this);
  pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
  btOK = new QPushButton(QStringLiteral("OK"), pnlBottom);
  btOK->setObjectName(QStringLiteral("btOK"));
  btOK->setDefault(true);
  btCancel = new QPushButton(QStringLiteral("Cancel"), pnlBottom);
  btCancel->setObjectName(QStringLiteral("btCancel"));
  auto* bottomLayout = new QHBoxLayout(pnlBottom);
  bottomLayout->setContentsMargins(0, 0, 0, 0);
  bottomLayout->addStretch();
  bottomLayout->addWidget(btOK);
  bottomLayout->addWidget(btCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pnlTop);
  layout->addWidget(lst, 1);
  layout->addWidget(pnlBottom);

  // The model and upper_ must keep the same length and order, because a match in upper_ selects
  // the row with the same number in the model.
  for (const QString& item : items) upper_ << item.toUpper();
  connect(txtSearch, &QLineEdit::textChanged, this, &Tfrm_List::txtSearchChange);
  connect(btOK, &QPushButton::clicked, this, &Tfrm_List::btOKClick);
  connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(lst, &QListView::doubleClicked, this, &Tfrm_List::btOKClick);
  txtSearch->installEventFilter(this);
  LocalizeForm(this);
  noSelection_ = LocalizedString(this, QStringLiteral("sNoSelection"), QStringLiteral("You must select a value."));
}

int Tfrm_List::selectedIndex() const {
  const QModelIndexList rows = lst->selectionModel()->selectedIndexes();
  return rows.isEmpty() ? -1 : rows.first().row();
}

void Tfrm_List::select(int row) {
  const QModelIndex index = model_->index(row);
  lst->setCurrentIndex(index);
  lst->scrollTo(index);
}

// With items alpha, Beta and beta2 and the text be, the prefix BE matches Beta first, so row 1 is
// selected. Empty text returns to row 0, and a text with no match leaves the selection as it is.
void Tfrm_List::txtSearchChange(const QString& text) {
  if (text.isEmpty()) {
    if (!upper_.isEmpty()) select(0);
    return;
  }
  const QString prefix = text.toUpper();
  for (int i = 0; i < upper_.size(); ++i)
    if (upper_[i].startsWith(prefix)) {
      select(i);
      return;
    }
}

void Tfrm_List::btOKClick() {
  // A double-click also lands here; with nothing selected an error is shown and the dialog stays
  // open.
  if (selectedIndex() < 0) {
    ShowErrorBox(this, noSelection_);
    return;
  }
  accept();
}

bool Tfrm_List::eventFilter(QObject* watched, QEvent* event) {
  // Up and Down move the list's selection while typing.
  if (watched == txtSearch && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
      // The same key event is delivered to the list, which moves its current row; returning true
      // keeps the line edit from handling it.
      QApplication::sendEvent(lst, key);
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void Tfrm_List::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  if (event->type() != QEvent::ActivationChange) return;
  if (isActiveWindow()) {
    // wasActive_ stops the dialog from closing on activation changes that come before it has ever
    // been active.
    wasActive_ = true;
  } else if (wasActive_ && isVisible()) {
    // The user went elsewhere; the window's own message boxes do not count.
    QWidget* active = QApplication::activeWindow();
    bool own = false;
    // Walks up the parent chain from the active window, so a message box parented to this dialog
    // counts as its own.
    for (QWidget* w = active; w && !own; w = w->parentWidget()) own = w == this;
    // With no active window, as when another program takes the focus, the dialog stays open.
    if (active && !own) reject();
  }
}

bool PickFromList(QWidget* owner, const QStringList& list, int& index) {
  Tfrm_List window(list, owner);
  if (window.exec() != QDialog::Accepted) return false;
  index = window.selectedIndex();
  // A selection of -1 still reports false, even after acceptance.
  return index >= 0;
}

}  // namespace kvt
