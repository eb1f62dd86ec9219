#include "app/shell/application_style.h"

#include <QImage>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>
#include <algorithm>

namespace kvt {

namespace {

// Below Qt's threshold for blending on the pool (96 spans in one call). A rectangle's outline
// makes two spans per pixel of its length plus one per pixel of each short side.
constexpr int kSerialSpans = 90;

}  // namespace

TApplicationStyle::TApplicationStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

void TApplicationStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                           QPainter* painter, const QWidget* widget) const {
  const QRect whole = option->rect;
  const bool horizontal = option->state & State_Horizontal;
  const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
  const int across = horizontal ? whole.height() : whole.width();
  // Each piece is painted with a margin that is not copied, clipped to the control as a paint
  // event is: a line cut at the image's edge ends differently from one that goes on.
  constexpr int kMargin = 2;
  const int piece = std::max(8, int((kSerialSpans / ratio - 2 * (across + 2 * kMargin)) / 2) - 2 * kMargin);
  const int length = horizontal ? whole.width() : whole.height();
  if (control != CC_ScrollBar || length <= piece || whole.isEmpty()) {
    QProxyStyle::drawComplexControl(control, option, painter, widget);
    return;
  }
  const QRect dirty = painter->hasClipping() ? painter->clipBoundingRect().toAlignedRect() : whole;
  for (int from = 0; from < length; from += piece) {
    const QRect part = horizontal
                           ? QRect(whole.left() + from, whole.top(), std::min(piece, length - from), across)
                           : QRect(whole.left(), whole.top() + from, across, std::min(piece, length - from));
    if (!part.intersects(dirty)) continue;
    const QRect painted = part.adjusted(-kMargin, -kMargin, kMargin, kMargin);
    QImage image(painted.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter piecePainter(&image);
    piecePainter.setFont(painter->font());
    piecePainter.translate(-painted.topLeft());
    piecePainter.setClipRect(whole);  // as the widget's own paint event clips
    QProxyStyle::drawComplexControl(control, option, &piecePainter, widget);
    piecePainter.end();
    const QPoint offset = part.topLeft() - painted.topLeft();
    painter->drawImage(QRectF(part), image, QRectF(QPointF(offset) * ratio, QSizeF(part.size()) * ratio));
  }
}

void TApplicationStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                    const QWidget* widget) const {
  const auto* header = qstyleoption_cast<const QStyleOptionHeader*>(option);
  const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
  const int piece = int(kSerialSpans / ratio);
  const QRect whole = option->rect;
  if (element != CE_HeaderSection || !header || header->orientation != Qt::Horizontal ||
      whole.width() <= piece) {
    QProxyStyle::drawControl(element, option, painter, widget);
    return;
  }
  // The section's look runs top to bottom; only its right edge has the separator, which the
  // pieces before the last draw beyond their clip.
  constexpr int kSeparator = 2;
  for (int from = 0; from < whole.width(); from += piece) {
    const bool last = from + piece >= whole.width();
    const QRect part(whole.left() + from, whole.top(), std::min(piece, whole.width() - from), whole.height());
    QStyleOptionHeader section = *header;
    section.rect = last ? part : part.adjusted(0, 0, kSeparator, 0);
    if (!last && header->position != QStyleOptionHeader::Beginning)
      section.position = QStyleOptionHeader::Middle;
    painter->save();
    painter->setClipRect(part, Qt::IntersectClip);
    QProxyStyle::drawControl(element, &section, painter, widget);
    painter->restore();
  }
}

}  // namespace kvt
