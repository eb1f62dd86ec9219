#include "app/reports/value_marks_chart_view.h"

#include <QChart>
#include <QFontMetricsF>
#include <QLineSeries>
#include <QPainter>
#include <algorithm>

namespace kvt {

void TValueMarksChartView::setMarkedSeries(QLineSeries* series, std::function<QString(double)> text) {
  marked_ = series;
  text_ = std::move(text);
  scene()->update();
  viewport()->update();
}

QList<QPair<QString, QRectF>> TValueMarksChartView::marks() const {
  QList<QPair<QString, QRectF>> all;
  if (!marked_ || !marked_->isVisible() || !text_ || !chart()) return all;
  const QRectF area = chart()->plotArea().translated(chart()->pos());
  const QFontMetricsF metrics(font());
  for (const QPointF& point : marked_->points()) {
    const QPointF at = chart()->mapToPosition(point, marked_) + chart()->pos();
    const QString text = text_(point.y());
    QRectF box(0, 0, metrics.horizontalAdvance(text) + 4, metrics.height());
    box.moveCenter(QPointF(at.x(), at.y() - box.height() / 2 - 2));
    if (box.top() < area.top()) box.moveTop(at.y() + 2);  // no room above the point: below it
    // Inside the plot area: a mark at the top or at either end is moved in, not cut.
    box.moveLeft(std::clamp(box.left(), area.left(), std::max(area.left(), area.right() - box.width())));
    box.moveTop(std::clamp(box.top(), area.top(), std::max(area.top(), area.bottom() - box.height())));
    // Marks that would overlap the one before are left out: dense slots stay readable.
    if (!all.isEmpty() && all.last().second.intersects(box)) continue;
    all << qMakePair(text, box);
  }
  return all;
}

void TValueMarksChartView::drawForeground(QPainter* painter, const QRectF& rect) {
  QChartView::drawForeground(painter, rect);
  const QList<QPair<QString, QRectF>> all = marks();
  if (all.isEmpty()) return;
  painter->save();
  painter->setFont(font());
  painter->setPen(marked_->color());
  for (const auto& [text, box] : all) painter->drawText(box, Qt::AlignCenter, text);
  painter->restore();
}

}  // namespace kvt
