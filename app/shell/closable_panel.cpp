/*
 * A collapsible panel that draws its own header strip, minus/plus box, caption and body bevel, and
 * sizes itself along one axis (height when vertical, width when horizontal). The setters change
 * one field and then call the same steps in order: applyConstraints sets the minimum and size
 * policy on that axis, layoutBody places and shows or hides the body, applyExtent tells the layout
 * and resizes to wantedExtent, and update repaints. headerRect, boxRect and bodyRect all come from
 * closedHeight_ and the orientation, so painting, hit tests and body placement agree. Mouse
 * handlers toggle through setExpanded, and an event filter on the body follows its content when
 * the panel fits the body.
 */
#include "app/shell/closable_panel.h"

#include <QApplication>
#include <QEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

namespace kvt {

namespace {

constexpr int kCaptionGap = 9;  // between the box and the caption
constexpr int kFrame = 1;       // width of the bevel around the body

// A one-pixel bevel: first colour on the top and left edges, second on the bottom and right.
void DrawBevel(QPainter& painter, const QRect& rect, const QColor& topLeft, const QColor& bottomRight) {
  // Anything under 2 pixels across gets no bevel, since the lines would fall on top of each other.
  if (rect.width() < 2 || rect.height() < 2) return;
  painter.setPen(topLeft);
  painter.drawLine(rect.topLeft(), rect.topRight());
  painter.drawLine(rect.topLeft(), rect.bottomLeft());
  painter.setPen(bottomRight);
  painter.drawLine(rect.bottomLeft(), rect.bottomRight());
  painter.drawLine(rect.topRight(), rect.bottomRight());
}

}  // namespace

// The body is a child, so Qt deletes it with the panel. The filter catches the body's layout
// requests. Mouse tracking delivers moves with no button held, which the hover highlight of the
// box needs.
TClosablePanel::TClosablePanel(QWidget* parent) : QWidget(parent) {
  body_ = new QWidget(this);
  body_->setObjectName("body");
  body_->installEventFilter(this);
  setMouseTracking(true);
  applyConstraints();
  layoutBody();
}

// The field is set directly because the delegated constructor has already laid out the panel, and
// the caption affects only painting and the size hint.
TClosablePanel::TClosablePanel(const QString& caption, QWidget* parent) : TClosablePanel(parent) {
  caption_ = caption;
}

void TClosablePanel::setCaption(const QString& caption) {
  if (caption_ == caption) return;
  caption_ = caption;
  updateGeometry();
  update();
}

void TClosablePanel::setExpanded(bool expanded) {
  if (expanded_ == expanded) return;
  // Focus is dropped while expanded_ is still true and the body still visible; layoutBody hides
  // the body only afterwards.
  if (!expanded) dropFocusInside();
  expanded_ = expanded;
  layoutBody();
  applyExtent();
  update();
  // The signals come after layout and resize, so handlers see the panel at its new size.
  if (expanded_)
    emit OnExpand(this);
  else
    emit OnCollapse(this);
}

void TClosablePanel::setClosedHeight(int height) {
  // A negative height is treated as 0.
  height = qMax(height, 0);
  if (closedHeight_ == height) return;
  closedHeight_ = height;
  applyConstraints();
  layoutBody();
  applyExtent();
  update();
}

void TClosablePanel::setOpenedHeigth(int height) {
  height = qMax(height, 0);
  if (openedHeigth_ == height) return;
  openedHeigth_ = height;
  // A maximum that was set follows the opened size, so the panel can still open fully; 0 lifts it.
  const int maximum = height > 0 ? height : QWIDGETSIZE_MAX;
  // Only a maximum that is already set is moved. The default unlimited maximum stays unlimited.
  if (vertical() && maximumHeight() != QWIDGETSIZE_MAX) setMaximumHeight(maximum);
  if (!vertical() && maximumWidth() != QWIDGETSIZE_MAX) setMaximumWidth(maximum);
  // While collapsed nothing changes; the new height applies at the next expand through
  // wantedExtent.
  if (expanded_) applyExtent();
}

QColor TClosablePanel::internalColor() const {
  return internalColor_.isValid() ? internalColor_ : palette().color(QPalette::Window);
}

void TClosablePanel::setInternalColor(const QColor& color) {
  internalColor_ = color;
  update();
}

void TClosablePanel::setOrientation(TCPOrientation orientation) {
  if (orientation_ == orientation) return;
  orientation_ = orientation;
  setMinimumSize(0, 0);  // the old orientation's minimum belongs to the other dimension
  applyConstraints();
  layoutBody();
  applyExtent();
  update();
}

void TClosablePanel::setAutoSize(bool autoSize) {
  if (autoSize_ == autoSize) return;
  autoSize_ = autoSize;
  if (expanded_) applyExtent();
}

QRect TClosablePanel::headerRect() const {
  return vertical() ? QRect(0, 0, width(), closedHeight_) : QRect(0, 0, closedHeight_, height());
}

// The box is centred across the strip and set one box size in along it. With closedHeight_ 30:
// margin (30 - 9) / 2 = 10, so a vertical panel's box is at (19, 10) and a horizontal one's at
// (10, 19). A closedHeight_ below 9 gives a negative margin.
QRect TClosablePanel::boxRect() const {
  const int margin = (closedHeight_ - kBoxSize) / 2;
  return vertical() ? QRect(margin + kBoxSize, margin, kBoxSize, kBoxSize)
                    : QRect(margin, margin + kBoxSize, kBoxSize, kBoxSize);
}

// qMax keeps the size at 0 when the panel is smaller than its header, for example while collapsed.
QRect TClosablePanel::bodyRect() const {
  return vertical() ? QRect(0, closedHeight_, width(), qMax(height() - closedHeight_, 0))
                    : QRect(closedHeight_, 0, qMax(width() - closedHeight_, 0), height());
}

// The hint is widened to the minimum hint and then to zero, because an invalid size hint has
// negative parts; the frame counts on both sides. With closedHeight_ 30 and a body hint 100 high:
// 30 + 2 + 100 = 132.
int TClosablePanel::bodyNeeds() const {
  const QSize hint = body_->sizeHint().expandedTo(body_->minimumSizeHint()).expandedTo(QSize(0, 0));
  return closedHeight_ + 2 * kFrame + (vertical() ? hint.height() : hint.width());
}

// The result is never below the header or above the widget's maximum. With closedHeight_ 30 and
// OpenedHeigth 20 the expanded panel is 30; with a maximum height of 80 and a body needing 132 it
// is 80.
int TClosablePanel::wantedExtent() const {
  if (!expanded_) return closedHeight_;
  const int wanted = autoSize_ || openedHeigth_ == 0 ? bodyNeeds() : openedHeigth_;
  const int maximum = vertical() ? maximumHeight() : maximumWidth();
  return qMin(qMax(wanted, closedHeight_), maximum);
}

// Across the strip the hint is the larger of the header's length and the body's hint plus frame.
// With closedHeight_ 30 the header length is 19 + 9 + 9 + caption + 9 = 46 + caption width.
QSize TClosablePanel::sizeHint() const {
  const QSize bodyHint = body_->sizeHint().expandedTo(QSize(0, 0));
  const int captionLength = fontMetrics().horizontalAdvance(caption_);
  const int headerLength = boxRect().left() + kBoxSize + kCaptionGap + captionLength + kCaptionGap;
  if (vertical()) return {qMax(headerLength, bodyHint.width() + 2 * kFrame), wantedExtent()};
  return {wantedExtent(), qMax(headerLength, bodyHint.height() + 2 * kFrame)};
}

// The minimum across the strip holds only the box and one gap; a shorter caption is elided in
// paintEvent.
QSize TClosablePanel::minimumSizeHint() const {
  const int headerLength = boxRect().left() + kBoxSize + kCaptionGap;
  return vertical() ? QSize(headerLength, closedHeight_) : QSize(closedHeight_, headerLength);
}

// A Fixed policy on the folding axis makes a layout keep the panel at its sizeHint there, which is
// wantedExtent. Preferred on the other axis lets the layout stretch it.
void TClosablePanel::applyConstraints() {
  if (vertical()) {
    setMinimumHeight(closedHeight_);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  } else {
    setMinimumWidth(closedHeight_);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
  }
}

// Both are needed: updateGeometry reaches a parent layout, and resize covers a panel that sits in
// no layout.
void TClosablePanel::applyExtent() {
  updateGeometry();  // tells the parent's layout
  const int extent = wantedExtent();
  if (vertical() && height() != extent) resize(width(), extent);
  if (!vertical() && width() != extent) resize(extent, height());
}

void TClosablePanel::layoutBody() {
  // The inset by kFrame keeps the body's bevel visible. While collapsed the body is hidden anyway.
  body_->setGeometry(bodyRect().adjusted(kFrame, kFrame, -kFrame, -kFrame));
  body_->setVisible(expanded_);
}

void TClosablePanel::dropFocusInside() {
  // Both the application's focus and the window's remembered focus child: a hidden control
  // must not get the keys, nor get them back when the window is activated again.
  if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused)) focused->clearFocus();
  // window()->focusWidget is the focus child that Qt gives focus back to when the window is
  // activated again, which may differ from the application's current focus widget.
  if (QWidget* remembered = window()->focusWidget(); remembered && isAncestorOf(remembered))
    remembered->clearFocus();
}

void TClosablePanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QPalette& colours = palette();
  const QRect header = headerRect();

  // Header strip: a raised bar.
  QLinearGradient shade(header.topLeft(), vertical() ? header.bottomLeft() : header.topRight());
  const QColor face = colours.color(QPalette::Window);
  // A 4 percent lighter start and darker end of the window colour give the strip its raised look.
  shade.setColorAt(0, face.lighter(104));
  shade.setColorAt(1, face.darker(104));
  painter.fillRect(header, shade);
  DrawBevel(painter, header, colours.color(QPalette::Light), colours.color(QPalette::Mid));

  // The box with its minus, or plus when collapsed.
  const QRect box = boxRect();
  const QColor boxFace = colours.color(QPalette::Button);
  // While the mouse is over the box it gets a lighter face and a highlight-coloured outline.
  painter.fillRect(box, boxHovered_ ? boxFace.lighter(112) : boxFace);
  painter.setPen(boxHovered_ ? colours.color(QPalette::Highlight) : colours.color(QPalette::Dark));
  painter.drawRect(box.adjusted(0, 0, -1, -1));
  painter.setPen(colours.color(QPalette::ButtonText));
  // The strokes stop 2 pixels inside the box. The vertical stroke is drawn only while collapsed,
  // so a collapsed panel shows a plus and an open one a minus.
  const int middleX = box.left() + kBoxSize / 2;
  const int middleY = box.top() + kBoxSize / 2;
  painter.drawLine(box.left() + 2, middleY, box.right() - 2, middleY);
  if (!expanded_) painter.drawLine(middleX, box.top() + 2, middleX, box.bottom() - 2);

  // Caption, beside the box, centred across the strip.
  painter.setPen(colours.color(QPalette::WindowText));
  painter.setFont(font());
  if (vertical()) {
    // The caption starts one gap past the box. With closedHeight_ 30 the box runs over x 19..27,
    // so the caption starts at x 37 and is elided to the width left before the last gap.
    const int left = box.right() + 1 + kCaptionGap;
    const QRect line(left, 0, qMax(width() - left - kCaptionGap, 0), closedHeight_);
    painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter,
                     fontMetrics().elidedText(caption_, Qt::ElideRight, line.width()));
  } else {
    // Along a horizontal strip the caption starts one gap below the box and gets the height left
    // before the last gap.
    const int top = box.bottom() + 1 + kCaptionGap;
    const int length = qMax(height() - top - kCaptionGap, 0);
    painter.save();
    // After moving to the strip's right edge and turning 90 degrees, x runs down the strip and y
    // runs leftwards, so a rectangle closedHeight_ high covers the whole strip width.
    painter.translate(closedHeight_, top);
    painter.rotate(90);  // reads downwards along the strip
    painter.drawText(QRect(0, 0, length, closedHeight_), Qt::AlignLeft | Qt::AlignVCenter,
                     fontMetrics().elidedText(caption_, Qt::ElideRight, length));
    painter.restore();
  }

  // The body area is filled and given a sunken bevel, the header's colours swapped, only while
  // expanded.
  if (expanded_) {
    const QRect bodyArea = bodyRect();
    painter.fillRect(bodyArea, internalColor());
    DrawBevel(painter, bodyArea, colours.color(QPalette::Mid), colours.color(QPalette::Light));
  }
}

void TClosablePanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The body is placed again after every resize, including those that applyExtent or a layout
  // makes.
  layoutBody();
}

void TClosablePanel::mousePressEvent(QMouseEvent* event) {
  // A single click toggles only on the box; the header as a whole reacts to a double-click.
  if (event->button() == Qt::LeftButton && boxRect().contains(event->position().toPoint())) {
    toggle();
    event->accept();
    return;
  }
  QWidget::mousePressEvent(event);
}

void TClosablePanel::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && headerRect().contains(event->position().toPoint())) {
    toggle();
    event->accept();
    return;
  }
  QWidget::mouseDoubleClickEvent(event);
}

void TClosablePanel::mouseMoveEvent(QMouseEvent* event) {
  // With mouse tracking this runs on every move, and setBoxHovered returns early when nothing
  // changed.
  setBoxHovered(boxRect().contains(event->position().toPoint()));
  QWidget::mouseMoveEvent(event);
}

void TClosablePanel::leaveEvent(QEvent* event) {
  setBoxHovered(false);
  QWidget::leaveEvent(event);
}

void TClosablePanel::setBoxHovered(bool hovered) {
  if (boxHovered_ == hovered) return;
  boxHovered_ = hovered;
  if (hovered)
    setCursor(Qt::PointingHandCursor);
  else
    unsetCursor();
  // Only the box is repainted, since nothing else depends on the hover state.
  update(boxRect());
}

// A LayoutRequest from the body means its size hint may have changed. It is followed only when the
// panel is expanded and sizes itself to the body (AutoSize or OpenedHeigth 0). Otherwise the fixed
// OpenedHeigth stays.
bool TClosablePanel::eventFilter(QObject* watched, QEvent* event) {
  // The body's content changed what it needs: follow it when the panel fits its body.
  if (watched == body_ && event->type() == QEvent::LayoutRequest && expanded_ &&
      (autoSize_ || openedHeigth_ == 0))
    applyExtent();
  return QWidget::eventFilter(watched, event);
}

}  // namespace kvt
