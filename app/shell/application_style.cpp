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
  const int piece = std::max(8, int((kSerialSpans / ratio - 2 * across) / 2));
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
    QImage image(part.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter piecePainter(&image);
    piecePainter.setFont(painter->font());
    piecePainter.translate(-part.topLeft());
    QProxyStyle::drawComplexControl(control, option, &piecePainter, widget);
    piecePainter.end();
    painter->drawImage(part.topLeft(), image);
  }
}

}  // namespace kvt
