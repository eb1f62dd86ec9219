#pragma once

#include <QStringList>

#include "app/reports/base_report_window.h"
#include "reports/global_statistics_query.h"
#include "reports/report_presentation.h"

class QChart;
class QChartView;
class QComboBox;
class QLabel;
class QLineSeries;
class QListWidget;
class QSlider;

namespace kvt {

class TSummaryRouter;

class TValueMarksChartView;

struct TGlobalChartData;

// "Global": SMTP sessions per hour, day, week or month and result code, with shares in percent,
// highlighted cells above a threshold and a chart with one line per measure and a check-box
// legend. User-interface thread only.
class Tfrm_Globale : public Tfrm_Base {
  Q_OBJECT

 public:
  static constexpr const char* kClassName = "Tfrm_Globale";
  static constexpr int kHelpContext = 1100;
  static void RegisterWindow();

  explicit Tfrm_Globale(QWidget* parent = nullptr);
  void RunQuery() override;
  TGlobalStatisticsQuery Query();

  // The cell text and whether it is highlighted, for a result cell (grid and tests).
  QString cellText(int row, int column) const;
  bool cellHighlighted(int row, int column) const;

  void tbAlertChange();
  void btPercClick();
  // Selects a series: its marks shown and a wide line, the others thin; the chart title becomes
  // the measure's description.
  void selectSeries(int index);
  void lstLegendClick(int index);
  // Shows or hides the series of a legend entry (the entry stays).
  void lstLegendClickCheck(int index);

  QList<QLineSeries*> series() const;
  QChart* chart() const;
  // The chart's view, which writes the selected series' values.
  TValueMarksChartView* marks() const;

  QWidget* pnlTop;
  QLabel* lbGroupBy;
  QComboBox* cmbGroupBy;
  QLabel* lbThreshold;
  QSlider* tbAlert;
  QLabel* lbAlertValue;
  class QToolButton* btPerc;
  TTotalDBGrid* grd;
  QWidget* pnlBottom;
  QChartView* chrt;
  QListWidget* lstLegend;

 protected:
  void qAfterOpen() override;
  void qFailed(const QString& error) override;
  bool cancelOtherStatements() override;

 private:
  // The chart is computed on a pool thread from a copy of the rows; the run ends when it is drawn.
  void startChart();
  void drawChart(const TGlobalChartData& data);
  void clearChart();
  TGroupBy shownGroupBy_ = TGroupBy::Hour;
  TReportPresentation presentation_;
  int chartRun_ = 0;
  TSummaryRouter* summaries_;
};

}  // namespace kvt
