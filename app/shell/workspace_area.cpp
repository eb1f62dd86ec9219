/*
 * Shows the main window's child windows as closable, movable tabs and, while none is open, paints
 * a faded logo, a title and the hint from setHint() centred on the viewport. setHint() and the
 * activation signal both trigger the repaint that brings this empty view back.
 */
#include "app/shell/workspace_area.h"

#include <QMdiSubWindow>
#include <QPainter>
#include <QTabBar>

#include "app/shell/toolbar_icons.h"

namespace kvt {

TWorkspaceArea::TWorkspaceArea(QWidget* parent) : QMdiArea(parent) {
  // Tabbed mode is set first, since the tab bar looked up below exists only in that mode.
  setViewMode(QMdiArea::TabbedView);
  setDocumentMode(true);
  setTabsClosable(true);
  setTabsMovable(true);
  setBackground(QColor(0xee, 0xf1, 0xf5));
  // Tabs as wide as their titles, not stretched over the whole width.
  if (auto* tabs = findChild<QTabBar*>()) tabs->setExpanding(false);
  // The empty view is drawn again when the last window closes.
  connect(this, &QMdiArea::subWindowActivated, viewport(), qOverload<>(&QWidget::update));
}

void TWorkspaceArea::setHint(const QString& hint) {
  hint_ = hint;
  viewport()->update();
}

void TWorkspaceArea::paintEvent(QPaintEvent* event) {
  QMdiArea::paintEvent(event);
  // With any child window open nothing is drawn over the base class's background.
  if (!subWindowList().isEmpty()) return;
  QPainter p(viewport());
  p.setRenderHint(QPainter::Antialiasing);
  const QRect area = viewport()->rect();
  constexpr int kLogo = 96;
  // The logo's bottom edge sits 40 pixels above the viewport centre; the title's 32-pixel band
  // starts 12 pixels below that point, and the hint's 40-pixel band starts 48 below it, inset 20
  // pixels each side.
  const QPoint centre = area.center() - QPoint(0, 40);
  p.setOpacity(0.35);
  p.drawPixmap(centre.x() - kLogo / 2, centre.y() - kLogo, LogoPixmap(kLogo));
  p.setOpacity(1.0);

  QFont title = font();
  title.setPixelSize(22);
  title.setBold(true);
  p.setFont(title);
  p.setPen(QColor(0x8a, 0x94, 0xa6));
  p.drawText(QRect(area.left(), centre.y() + 12, area.width(), 32), Qt::AlignCenter, "Orlix Log Analyzer");

  QFont text = font();
  text.setPixelSize(13);
  p.setFont(text);
  p.drawText(QRect(area.left() + 20, centre.y() + 48, area.width() - 40, 40),
             Qt::AlignHCenter | Qt::TextWordWrap, hint_);
}

}  // namespace kvt
