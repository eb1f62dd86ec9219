#pragma once

#include <QChartView>
#include <QPointer>
#include <functional>

class QLineSeries;

namespace kvt {

// A chart view that writes the values of one marked series at its points, in the texts the
// grid uses (thousands separators, no exponent), always inside the plot area so that no mark
// is cut at its edges; a mark that would overlap the one before it is left out.
// User-interface thread only.
class TValueMarksChartView : public QChartView {
 public:
  using QChartView::QChartView;

  // The series whose values are written (null: none) and the text of a value.
  void setMarkedSeries(QLineSeries* series, std::function<QString(double value)> text);
  QLineSeries* markedSeries() const { return marked_; }
  // The marks as drawn: each text with its box in scene coordinates.
  QList<QPair<QString, QRectF>> marks() const;

 protected:
  void drawForeground(QPainter* painter, const QRectF& rect) override;

 private:
  QPointer<QLineSeries> marked_;
  std::function<QString(double)> text_;
};

}  // namespace kvt
