/*
 * Implements the check list of codes and the SMTP reason-code panel that wraps it. Each row holds
 * one code, checked at first, with its description as its tooltip. The pop-up menu and
 * double-click rewrite the check states, and checkedCodes reads them back in row order.
 * CreateSMTPReasonCodePanel fills the list from ResultCodes and puts it under a coloured heading.
 */
#include "app/reports/reason_code_list.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QToolTip>
#include <QVBoxLayout>

#include "app/shell/code_texts.h"

namespace kvt {

TReasonCodeList::TReasonCodeList(const QStringList& codes, const QStringList& descriptions,
                                 bool doubleClickChecksOnly, QWidget* parent)
    : QListWidget(parent), descriptions_(descriptions) {
  setObjectName(QStringLiteral("lstOptions"));
  // Descriptions are matched to codes by position. value(i) gives an empty tooltip when there are
  // fewer descriptions than codes.
  for (int i = 0; i < codes.size(); ++i) {
    auto* item = new QListWidgetItem(codes[i], this);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
    item->setCheckState(Qt::Checked);
    item->setData(Qt::UserRole, i);  // the code's table index
    item->setToolTip(descriptions.value(i));
  }
  popFiltri = new QMenu(this);
  popFiltri->setObjectName(QStringLiteral("popFiltri"));
  mnuSelectAll = popFiltri->addAction(QStringLiteral("Select all"));
  mnuSelectAll->setObjectName(QStringLiteral("mnuSelectAll"));
  mnuUnselectAll = popFiltri->addAction(QStringLiteral("Unselect all"));
  mnuUnselectAll->setObjectName(QStringLiteral("mnuUnselectAll"));
  mnuInvertSelection = popFiltri->addAction(QStringLiteral("Invert selection"));
  mnuInvertSelection->setObjectName(QStringLiteral("mnuInvertSelection"));
  setContextMenuPolicy(Qt::CustomContextMenu);
  // The menu opens at the click point, mapped from viewport coordinates to screen coordinates.
  connect(this, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { popFiltri->popup(viewport()->mapToGlobal(at)); });
  connect(mnuSelectAll, &QAction::triggered, this, [this] { setAllChecked(true); });
  connect(mnuUnselectAll, &QAction::triggered, this, [this] { setAllChecked(false); });
  connect(mnuInvertSelection, &QAction::triggered, this, &TReasonCodeList::invert);
  connect(this, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    // A click sets the item's description as the list's own tooltip and shows it at once at the
    // item's top-left corner, without waiting for a hover.
    const QString hint = descriptions_.value(row(item));
    setToolTip(hint);
    QToolTip::showText(viewport()->mapToGlobal(visualItemRect(item).topLeft()), hint, this);
  });
  // When enabled, a double-click unchecks every code and then checks only the clicked one.
  if (doubleClickChecksOnly)
    connect(this, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) { checkOnly(row(item)); });
}

QStringList TReasonCodeList::checkedCodes() const {
  QStringList codes;
  for (int i = 0; i < count(); ++i)
    if (item(i)->checkState() == Qt::Checked) codes << item(i)->text();
  return codes;
}

void TReasonCodeList::setAllChecked(bool checked) {
  for (int i = 0; i < count(); ++i) item(i)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

void TReasonCodeList::invert() {
  for (int i = 0; i < count(); ++i)
    item(i)->setCheckState(item(i)->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

void TReasonCodeList::checkOnly(int row) {
  setAllChecked(false);
  // A row outside the list leaves every code unchecked.
  if (QListWidgetItem* target = item(row)) target->setCheckState(Qt::Checked);
}

QWidget* CreateSMTPReasonCodePanel(QWidget* parent, TReasonCodeList*& list) {
  auto* panel = new QWidget(parent);
  panel->setObjectName(QStringLiteral("pnlRight"));
  auto* heading = new QLabel(QStringLiteral(" Reason codes"), panel);
  heading->setObjectName(QStringLiteral("lbReasonCodes"));
  heading->setAutoFillBackground(true);
  QPalette palette = heading->palette();
  // The heading takes the highlight colour as its background with white text; autoFillBackground
  // makes that Window colour actually paint.
  palette.setColor(QPalette::Window, palette.color(QPalette::Highlight));
  palette.setColor(QPalette::WindowText, Qt::white);
  heading->setPalette(palette);
  heading->setMinimumHeight(22);
  QStringList codes;
  QStringList descriptions;
  for (const TResultCode& code : ResultCodes) {
    codes << code.Code;
    descriptions << code.Text;
  }
  list = new TReasonCodeList(codes, descriptions, true, panel);
  list->setFixedWidth(120);
  // The list and the panel share the same fixed width of 120 pixels.
  panel->setFixedWidth(120);
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(heading);
  layout->addWidget(list, 1);
  return panel;
}

}  // namespace kvt
