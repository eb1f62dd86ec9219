/*
 * Paints every toolbar picture, the logo and the application icon with QPainter on a 32-unit grid,
 * so one drawing serves all pixel sizes. Render makes a transparent square pixmap, scales the
 * painter and calls a drawing function. Draw picks that function from a TToolbarImage value, and
 * small helpers (envelope, magnifier, cylinder, bars badge) are shared between pictures.
 * ToolbarIcon and ApplicationIcon gather several rendered sizes into one QIcon.
 */
#include "app/shell/toolbar_icons.h"

#include <QPainter>
#include <QPainterPath>

namespace kvt {

namespace {

// One palette for every picture.
const QColor kBlue(0x2b, 0x7b, 0xd6);
const QColor kDarkBlue(0x1d, 0x4f, 0x91);
const QColor kTeal(0x17, 0x9c, 0x93);
const QColor kOrange(0xf0, 0x8c, 0x2e);
const QColor kGreen(0x36, 0xa0, 0x5a);
const QColor kPurple(0x74, 0x58, 0xc4);
const QColor kSlate(0x4a, 0x55, 0x68);
const QColor kPaper(0xfb, 0xfc, 0xfe);

QPen Stroke(const QColor& color, qreal width) {
  // Round caps and joins keep line ends and corners soft once the grid is scaled down to 16
  // pixels.
  return QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

void DrawEnvelope(QPainter& p, const QRectF& r, const QColor& color) {
  p.setPen(Stroke(color, 1.6));
  p.setBrush(kPaper);
  p.drawRoundedRect(r, 1.5, 1.5);
  QPainterPath flap;
  flap.moveTo(r.left() + 1, r.top() + 1.5);
  // The flap's point sits at 58% of the height: for the 16-unit envelope at top 5 that is y 14.28.
  flap.lineTo(r.center().x(), r.top() + r.height() * 0.58);
  flap.lineTo(r.right() - 1, r.top() + 1.5);
  p.setBrush(Qt::NoBrush);
  p.drawPath(flap);
}

void DrawMagnifier(QPainter& p, QPointF centre, qreal radius) {
  p.setPen(Stroke(kSlate, 3.2));
  // The handle is drawn first, so the lens filled over it hides the handle's end that starts just
  // inside the rim.
  p.drawLine(centre + QPointF(radius * 0.7, radius * 0.7), centre + QPointF(radius * 1.75, radius * 1.75));
  p.setPen(Stroke(kOrange, 2.2));
  p.setBrush(QColor(255, 255, 255, 200));
  p.drawEllipse(centre, radius, radius);
}

// Three small bars: the sign of a statistics window.
void DrawBarsBadge(QPainter& p, QPointF bottomLeft) {
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  // The white tile, 14 units square, sits behind the bars: at (18.5, 30) it spans x 17 to 31 and y
  // 17.5 to 31.5, over the picture's lower-right corner.
  p.drawRoundedRect(QRectF(bottomLeft.x() - 1.5, bottomLeft.y() - 12.5, 14, 14), 2.5, 2.5);
  const qreal heights[] = {5, 9, 7};
  const QColor colors[] = {kTeal, kOrange, kBlue};
  for (int i = 0; i < 3; ++i) {
    p.setBrush(colors[i]);
    // Bars are 3 units wide, placed every 4 units, and share one bottom line, with heights 5, 9
    // and 7.
    p.drawRoundedRect(QRectF(bottomLeft.x() + i * 4, bottomLeft.y() - heights[i], 3, heights[i]), 0.8, 0.8);
  }
}

void DrawCylinder(QPainter& p, const QRectF& r, const QColor& color) {
  // The lid ellipse is 26% of the height, and the sides run from its middle line to the middle of
  // the bottom arc; a cylinder 22 units high gets a 5.72-unit lid.
  const qreal lid = r.height() * 0.26;
  QPainterPath body;
  body.moveTo(r.left(), r.top() + lid / 2);
  body.lineTo(r.left(), r.bottom() - lid / 2);
  // QPainterPath angles are in degrees, so a start of 180 and a sweep of 180 trace the lower half
  // of the bottom ellipse. QPainter::drawArc below takes sixteenths of a degree, hence 180 * 16.
  body.arcTo(QRectF(r.left(), r.bottom() - lid, r.width(), lid), 180, 180);
  body.lineTo(r.right(), r.top() + lid / 2);
  body.closeSubpath();
  p.setPen(Qt::NoPen);
  p.setBrush(color);
  p.drawPath(body);
  p.setBrush(color.lighter(135));
  p.drawEllipse(QRectF(r.left(), r.top(), r.width(), lid));
  p.setPen(Stroke(color.lighter(150), 1.0));
  p.setBrush(Qt::NoBrush);
  for (const qreal y : {r.top() + r.height() * 0.45, r.top() + r.height() * 0.7})
    p.drawArc(QRectF(r.left(), y - lid / 2, r.width(), lid), 180 * 16, 180 * 16);
}

void DrawGlobal(QPainter& p) {
  p.setPen(Stroke(kSlate, 1.4));
  p.setBrush(kPaper);
  p.drawRoundedRect(QRectF(3, 4, 26, 24), 3, 3);
  QPainterPath area;
  area.moveTo(6, 24);
  area.lineTo(6, 20);
  area.lineTo(11, 15);
  area.lineTo(16, 18);
  area.lineTo(21, 10);
  area.lineTo(26, 12);
  area.lineTo(26, 24);
  area.closeSubpath();
  p.setPen(Qt::NoPen);
  // The same blue with alpha 60 fills the area under the line; it is drawn before the lines so
  // they stay on top.
  p.setBrush(QColor(kBlue.red(), kBlue.green(), kBlue.blue(), 60));
  p.drawPath(area);
  p.setPen(Stroke(kBlue, 2.0));
  p.setBrush(Qt::NoBrush);
  p.drawPolyline(QPolygonF({{6, 20}, {11, 15}, {16, 18}, {21, 10}, {26, 12}}));
  p.setPen(Stroke(kOrange, 1.6));
  p.drawPolyline(QPolygonF({{6, 23}, {11, 21}, {16, 22}, {21, 18}, {26, 19}}));
}

void DrawSearch(QPainter& p) {
  DrawEnvelope(p, QRectF(2.5, 5, 22, 16), kBlue);
  DrawMagnifier(p, QPointF(20, 19), 5.5);
}

void DrawDuration(QPainter& p) {
  p.setPen(Qt::NoPen);
  p.setBrush(kSlate);
  p.drawRoundedRect(QRectF(13.5, 2, 5, 3.5), 1, 1);
  p.setPen(Stroke(kSlate, 2.0));
  p.drawLine(QPointF(24, 7.5), QPointF(26, 5.5));
  p.setPen(Stroke(kTeal, 2.6));
  p.setBrush(kPaper);
  p.drawEllipse(QPointF(16, 18), 11, 11);
  // The elapsed part of the minute.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(kTeal.red(), kTeal.green(), kTeal.blue(), 70));
  // The pie starts at 12 o'clock (90 degrees), and the negative span runs 130 degrees clockwise.
  p.drawPie(QRectF(7.5, 9.5, 17, 17), 90 * 16, -130 * 16);
  p.setPen(Stroke(kSlate, 2.0));
  p.drawLine(QPointF(16, 18), QPointF(16, 10.5));
  p.drawLine(QPointF(16, 18), QPointF(21.5, 21));
  p.setPen(Qt::NoPen);
  p.setBrush(kSlate);
  p.drawEllipse(QPointF(16, 18), 1.6, 1.6);
}

void DrawCustomQueries(QPainter& p) {
  DrawCylinder(p, QRectF(3, 3, 18, 22), kPurple);
  p.setPen(Stroke(kSlate, 1.2));
  p.setBrush(QColor(0x2d, 0x33, 0x3d));
  p.drawRoundedRect(QRectF(12.5, 15.5, 17, 13), 2, 2);
  p.setPen(Stroke(QColor(0x8e, 0xe0, 0x9a), 1.6));
  p.drawPolyline(QPolygonF({{15.5, 19}, {18, 21.5}, {15.5, 24}}));
  p.drawLine(QPointF(19.5, 25), QPointF(25, 25));
}

void DrawDomainStatistics(QPainter& p) {
  const QPointF centre(14, 14);
  const qreal radius = 11.5;
  p.setPen(Stroke(kDarkBlue, 1.6));
  p.setBrush(kBlue);
  p.drawEllipse(centre, radius, radius);
  p.setPen(Stroke(QColor(255, 255, 255, 200), 1.2));
  p.setBrush(Qt::NoBrush);
  // An ellipse only 0.45 of the radius wide gives the curved meridian inside the circle.
  p.drawEllipse(centre, radius * 0.45, radius);
  p.drawLine(QPointF(centre.x(), centre.y() - radius), QPointF(centre.x(), centre.y() + radius));
  p.drawLine(QPointF(centre.x() - radius, centre.y()), QPointF(centre.x() + radius, centre.y()));
  p.drawLine(QPointF(centre.x() - radius * 0.85, centre.y() - 5.5),
             QPointF(centre.x() + radius * 0.85, centre.y() - 5.5));
  p.drawLine(QPointF(centre.x() - radius * 0.85, centre.y() + 5.5),
             QPointF(centre.x() + radius * 0.85, centre.y() + 5.5));
  DrawBarsBadge(p, QPointF(18.5, 30));
}

void DrawImport(QPainter& p) {
  DrawCylinder(p, QRectF(5, 12, 22, 18), kSlate);
  // The arrow into the database.
  p.setPen(Qt::NoPen);
  p.setBrush(kGreen);
  QPainterPath arrow;
  arrow.moveTo(13, 1.5);
  arrow.lineTo(19, 1.5);
  arrow.lineTo(19, 10);
  arrow.lineTo(23.5, 10);
  // The arrow's tip at y 18.5 reaches past the cylinder's top at 12, so it points into the lid.
  arrow.lineTo(16, 18.5);
  arrow.lineTo(8.5, 10);
  arrow.lineTo(13, 10);
  arrow.closeSubpath();
  // The white outline separates the green arrow from the slate cylinder it overlaps.
  p.setPen(QPen(Qt::white, 1.2));
  p.drawPath(arrow);
}

void DrawUserStatistics(QPainter& p) {
  p.setPen(Qt::NoPen);
  p.setBrush(kTeal);
  p.drawEllipse(QPointF(13, 9), 5.5, 5.5);
  QPainterPath shoulders;
  shoulders.moveTo(2.5, 28);
  shoulders.cubicTo(2.5, 17, 23.5, 17, 23.5, 28);
  shoulders.closeSubpath();
  p.drawPath(shoulders);
  DrawBarsBadge(p, QPointF(18.5, 30));
}

void DrawIPStatistics(QPainter& p) {
  const QPointF hub(13, 14);
  const QPointF nodes[] = {{4.5, 5}, {23, 5}, {4.5, 24}, {22, 19}};
  p.setPen(Stroke(kSlate, 1.6));
  for (const QPointF& node : nodes) p.drawLine(hub, node);
  p.setPen(Stroke(Qt::white, 1.2));
  p.setBrush(kOrange);
  for (const QPointF& node : nodes) p.drawEllipse(node, 3.6, 3.6);
  p.setBrush(kDarkBlue);
  p.drawEllipse(hub, 5, 5);
  DrawBarsBadge(p, QPointF(18.5, 30));
}

void DrawLogo(QPainter& p) {
  // A rounded tile with a rising chart over an envelope.
  QLinearGradient tile(0, 0, 32, 32);
  tile.setColorAt(0, kBlue);
  tile.setColorAt(1, kDarkBlue);
  p.setPen(Qt::NoPen);
  p.setBrush(tile);
  p.drawRoundedRect(QRectF(1, 1, 30, 30), 7, 7);
  p.setPen(Stroke(kOrange, 2.2));
  p.drawPolyline(QPolygonF({{5, 12.5}, {10, 8}, {15, 10.5}, {21, 4.5}, {27, 7}}));
  p.setPen(Stroke(kDarkBlue, 1.3));
  p.setBrush(Qt::white);
  const QRectF envelope(6, 14, 20, 13.5);
  p.drawRoundedRect(envelope, 1.5, 1.5);
  p.setBrush(Qt::NoBrush);
  p.drawPolyline(QPolygonF({{envelope.left() + 1, envelope.top() + 1.5},
                            {envelope.center().x(), envelope.top() + envelope.height() * 0.6},
                            {envelope.right() - 1, envelope.top() + 1.5}}));
}

// Values without a case, tiImageCount among them, draw nothing and leave the pixmap transparent.
void Draw(QPainter& p, int image) {
  switch (image) {
    case tiGlobal:
      return DrawGlobal(p);
    case tiSearch:
      return DrawSearch(p);
    case tiDuration:
      return DrawDuration(p);
    case tiCustomQueries:
      return DrawCustomQueries(p);
    case tiDomainStatistics:
      return DrawDomainStatistics(p);
    case tiImport:
      return DrawImport(p);
    case tiUserStatistics:
      return DrawUserStatistics(p);
    case tiIPStatistics:
      return DrawIPStatistics(p);
    default:
      return;
  }
}

// Draws on a 32x32 grid scaled to size pixels.
template <typename Painter>
QPixmap Render(int size, Painter draw) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  // Scaling maps the 32-unit grid onto size pixels: for size 48 the factor is 1.5, so point (16,
  // 18) lands at (24, 27).
  p.scale(size / 32.0, size / 32.0);
  draw(p);
  return pixmap;
}

}  // namespace

QIcon ToolbarIcon(int image) {
  QIcon icon;
  // Each size is painted on its own rather than scaled from one bitmap, and QIcon picks the pixmap
  // closest to the size requested.
  for (const int size : {16, 24, 32, 48, 64})
    icon.addPixmap(Render(size, [image](QPainter& p) { Draw(p, image); }));
  return icon;
}

QPixmap LogoPixmap(int size) { return Render(size, DrawLogo); }

QIcon ApplicationIcon() {
  QIcon icon;
  // The logo gets larger sizes than the toolbar pictures, up to 128 pixels.
  for (const int size : {16, 32, 48, 64, 128}) icon.addPixmap(LogoPixmap(size));
  return icon;
}

}  // namespace kvt
