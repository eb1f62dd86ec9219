/*
 * Builds the global statistics window. The grid shows counts per time slot; its code columns can
 * show shares of Processed and are highlighted above the slider's threshold. Below the grid is a
 * logarithmic line chart with a checkable legend. RunQuery fixes the grouping and presentation,
 * clears the chart, increments chartRun_ and lets the summary router open the statement behind the
 * progress window. When the first rows arrive, qAfterOpen arranges the columns and builds the
 * chart data on the background pool. The finish handler draws the chart only for a run that is
 * still current and running, then completes the base open and hides the progress window in a later
 * event-loop turn.
 */
#include "app/reports/global_window.h"

#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QAction>
#include <QComboBox>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineSeries>
#include <QFontMetrics>
#include <QListWidget>
#include <QLocale>
#include <QLogValueAxis>
#include <QPainter>
#include <QSlider>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

#include "app/reports/date_picker.h"
#include "app/reports/progress_window.h"
#include "app/reports/report_columns.h"
#include "app/reports/summary_router.h"
#include "app/reports/total_db_grid.h"
#include "app/reports/value_marks_chart_view.h"
#include "app/shell/code_texts.h"
#include "app/shell/data_module.h"
#include "app/shell/error_box.h"
#include "app/shell/help_system.h"
#include "app/shell/localizer.h"
#include "app/shell/window_factory.h"
#include "reports/background_pool.h"
#include "reports/chunked_result_model.h"
#include "reports/global_chart_data.h"
#include "reports/statistics_texts.h"
#include "reports/summary_statements.h"

namespace kvt {

namespace {

// The code columns whose share is shown and highlighted (not Tempo, Processed, ERROR, MailSize).
const QStringList kShareColumns{"Succeeded", "ANA", "AV", "DBF", "DNSBL", "SDME",
                                "TARP",      "UNK", "CA", "SCAN", "WDNR", "CNC"};
// The background of a code cell whose share reaches the slider's threshold (see cellHighlighted).
const QColor kHighlight(255, 200, 200);
// One clearly different colour per series (the chart's own palette repeats after a few).
const QColor kSeriesColours[] = {QColor(0, 0, 0),       QColor(0, 160, 0),    QColor(200, 0, 0),
                                 QColor(0, 0, 220),     QColor(230, 140, 0),  QColor(150, 0, 150),
                                 QColor(0, 170, 170),   QColor(120, 80, 20),  QColor(255, 0, 200),
                                 QColor(90, 90, 90),    QColor(160, 160, 0),  QColor(0, 90, 140),
                                 QColor(255, 90, 90),   QColor(100, 200, 255), QColor(60, 120, 60)};
// Logarithmic axes cannot show 0: a zero is drawn on the axis's floor.
constexpr double kLogFloor = 0.5;
constexpr int kStatisticsChunk = 1000000;
// Slots drawn one by one; beyond this, groups of slots (see BuildGlobalChartData).
constexpr std::size_t kMaxChartSlots = 500;  // two points each: about one per pixel column

// Share texts and highlight of the code columns.
class TGlobalCellDelegate : public QStyledItemDelegate {
 public:
  TGlobalCellDelegate(Tfrm_Globale* window) : QStyledItemDelegate(window), window_(window) {}

 protected:
  // The base fills the option first; a null text from cellText means the column is not a share
  // column, and the model's own text is kept. Otherwise the computed text replaces it, is aligned
  // right, and gets the highlight when over the threshold.
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    const QString text = window_->cellText(index.row(), index.column());
    if (text.isNull()) return;
    option->text = text;
    option->displayAlignment = Qt::AlignRight | Qt::AlignVCenter;
    if (window_->cellHighlighted(index.row(), index.column())) option->backgroundBrush = kHighlight;
  }

 private:
  Tfrm_Globale* window_;
};

// The legend entry: a line in the series' colour and its title, bold when selected.
class TLegendDelegate : public QStyledItemDelegate {
 public:
  TLegendDelegate(Tfrm_Globale* window) : QStyledItemDelegate(window), window_(window) {}

  // The base paints only the check box, with the text cleared. A coloured line is then drawn
  // across the rest of the row, with the title on top. Rows past the number of series get the
  // check box alone.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem check = option;
    initStyleOption(&check, index);
    check.text.clear();
    QStyledItemDelegate::paint(painter, check, index);  // the check box
    const QList<QLineSeries*> all = window_->series();
    if (index.row() >= all.size()) return;
    QLineSeries* s = all[index.row()];
    const int left = option.rect.left() + 22;
    painter->save();
    painter->setPen(QPen(s->color(), 2));
    const int middle = option.rect.center().y();
    painter->drawLine(left + 5, middle, option.rect.right(), middle);
    QFont font = option.font;
    font.setBold(option.state & QStyle::State_Selected);
    painter->setFont(font);
    painter->setPen(Qt::black);
    const QString title = s->name() + QLatin1Char(' ');
    const QRect textRect(left + 1, option.rect.top(), painter->fontMetrics().horizontalAdvance(title) + 2,
                         option.rect.height());
    // The title rectangle is filled with the base colour so the line drawn across the row does not
    // run through the text.
    painter->fillRect(textRect, option.palette.base());
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, title);
    painter->restore();
  }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // Every legend row is 16 pixels high whatever the font; only the width comes from the base.
    return QSize(QStyledItemDelegate::sizeHint(option, index).width(), 16);
  }

 private:
  Tfrm_Globale* window_;
};

// The long description of a measure.
QString measureDescription(const QString& measure) {
  // "Processed" describes itself, and "MailSize" is looked up as code "MS". Other measures are
  // looked up by code in ResultCodes; a name that is not found is returned unchanged.
  if (measure == QLatin1String("Processed")) return QStringLiteral("Processed");
  const QString code = measure == QLatin1String("MailSize") ? QStringLiteral("MS") : measure;
  for (const TResultCode& c : ResultCodes)
    if (c.Code == code) return c.Text;
  return measure;
}

}  // namespace

void Tfrm_Globale::RegisterWindow() {
  TWindowFactories::instance().registerWindow(
      {kClassName, [] { return OpenReportWindow([] { return new Tfrm_Globale; }); }});
}

Tfrm_Globale::Tfrm_Globale(QWidget* parent) : Tfrm_Base(parent) {
  setObjectName(QStringLiteral("frm_Globale"));
  setWindowTitle(QStringLiteral("Global"));
  help::SetHelpContext(this, kHelpContext);
  q->setChunkSize(kStatisticsChunk);
  dtpFrom->setChecked(false);  // by default every day counts

  pnlTop = new QWidget(this);
  pnlTop->setObjectName(QStringLiteral("pnlTop"));
  lbGroupBy = new QLabel(QStringLiteral("Group by :"), pnlTop);
  lbGroupBy->setObjectName(QStringLiteral("lbGroupBy"));
  cmbGroupBy = new QComboBox(pnlTop);
  cmbGroupBy->setObjectName(QStringLiteral("cmbGroupBy"));
  cmbGroupBy->addItems({QStringLiteral("hour"), QStringLiteral("day"), QStringLiteral("week"), QStringLiteral("month")});
  lbThreshold = new QLabel(QStringLiteral(" Highlight threshold: "), pnlTop);
  lbThreshold->setObjectName(QStringLiteral("lbThreshold"));
  tbAlert = new QSlider(Qt::Horizontal, pnlTop);
  tbAlert->setObjectName(QStringLiteral("tbAlert"));
  tbAlert->setRange(0, 100);
  tbAlert->setSingleStep(1);
  tbAlert->setValue(10);
  tbAlert->setFixedWidth(160);
  lbAlertValue = new QLabel(pnlTop);
  lbAlertValue->setObjectName(QStringLiteral("lbAlertValue"));
  lbAlertValue->setMinimumWidth(36);
  btPerc = new QToolButton(pnlTop);
  btPerc->setObjectName(QStringLiteral("btPerc"));
  btPerc->setText(QStringLiteral("%"));
  btPerc->setCheckable(true);
  btPerc->setToolTip(QStringLiteral("Show percentage of data"));
  auto* top = new QHBoxLayout(pnlTop);
  top->setContentsMargins(8, 4, 8, 4);
  top->setSpacing(4);
  for (QWidget* w : std::initializer_list<QWidget*>{lbGroupBy, cmbGroupBy, lbThreshold, tbAlert, lbAlertValue, btPerc})
    top->addWidget(w);
  top->addStretch();

  grd = new TTotalDBGrid(this);
  grd->setObjectName(QStringLiteral("grd"));
  grd->totalsRow()->hide();  // a plain grid here
  grd->setItemDelegate(new TGlobalCellDelegate(this));

  pnlBottom = new QWidget(this);
  pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
  // The chart panel keeps the same height whatever the window size; only the grid grows.
  pnlBottom->setFixedHeight(226);
  auto* chart = new QChart;
  chart->legend()->hide();
  chart->setMargins(QMargins(0, 0, 0, 0));
  chart->setBackgroundRoundness(0);
  chart->setPlotAreaBackgroundBrush(Qt::white);
  chart->setPlotAreaBackgroundVisible(true);
  chart->setTitle(QStringLiteral(" "));
  chrt = new TValueMarksChartView(chart, pnlBottom);
  chrt->setObjectName(QStringLiteral("chrt"));
  chrt->setRenderHint(QPainter::Antialiasing);
  lstLegend = new QListWidget(pnlBottom);
  lstLegend->setObjectName(QStringLiteral("lstLegend"));
  lstLegend->setFrameShape(QFrame::NoFrame);
  lstLegend->setItemDelegate(new TLegendDelegate(this));
  lstLegend->setFixedWidth(130);
  auto* bottom = new QHBoxLayout(pnlBottom);
  bottom->setContentsMargins(0, 0, 0, 0);
  bottom->setSpacing(0);
  bottom->addWidget(chrt, 1);
  bottom->addWidget(lstLegend);

  body()->addWidget(pnlTop);
  body()->addWidget(grd->container(), 1);
  body()->addWidget(pnlBottom);
  attachGrid(grd);


  connect(tbAlert, &QSlider::valueChanged, this, &Tfrm_Globale::tbAlertChange);
  connect(btPerc, &QToolButton::toggled, this, &Tfrm_Globale::btPercClick);
  connect(lstLegend, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { lstLegendClick(lstLegend->row(item)); });
  connect(lstLegend, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) { lstLegendClickCheck(lstLegend->row(item)); });
  // "Copy" copies the cell as shown (a share in percentage mode).
  disconnect(mnuCopy, nullptr, this, nullptr);
  connect(mnuCopy, &QAction::triggered, this, [this] {
    const int row = currentRow();
    if (row < 0) return;
    const int column = grd->currentIndex().column();
    const QString share = cellText(row, column);
    // A null share text (not a share column) falls back to the model's display text.
    CopyText(share.isNull() ? q->displayText(row, column) : share);
  });
  bindEnterKey(cmbGroupBy);
  // Called once so the label shows the slider's initial 10% before any move.
  tbAlertChange();
  LocalizeForm(this);
  // Every column in one format, the one the grid shows (copies too); the slot title follows
  // the chosen slot at each run.
  ConfigureColumns(*q, WindowPresentation(TReport::Global));
  q->setHeaderLabel(QStringLiteral("Tempo"), QStringLiteral("Time"));
  summaries_ = new TSummaryRouter(this, stb, btRun, btCancel);
}

TGlobalStatisticsQuery Tfrm_Globale::Query() {
  TGlobalStatisticsQuery query(DM().cnn.Syntax());
  fillBaseFilter(query.base);
  // With nothing selected, -1 becomes 0, the first grouping ("hour").
  query.groupBy = static_cast<TGroupBy>(std::max(0, cmbGroupBy->currentIndex()));
  return query;
}

void Tfrm_Globale::RunQuery() {
  const TGlobalStatisticsQuery query = Query();
  // Kept for startChart, which builds the chart with the grouping of this run even if the combo
  // changes meanwhile.
  shownGroupBy_ = query.groupBy;
  presentation_ = WindowPresentation(TReport::Global, query.groupBy);
  ConfigureColumns(*q, presentation_, query.groupBy);
  clearChart();
  // A chart still being built for an earlier run sees a different chartRun_ when it finishes and
  // is dropped.
  ++chartRun_;
  summaries_->Run(query, query.Statement(), SummaryStatement(query), [this](const QString& statement) {
    setStatement(statement);
    runBehindProgress();
  });
}

bool Tfrm_Globale::cancelOtherStatements() { return summaries_->Cancel(); }

QString Tfrm_Globale::cellText(int row, int column) const {
  const QString field = q->columnNames().value(column);
  // Only the share columns have a text; every other column gets a null string, which the delegate
  // and "Copy" read as "keep the model's text".
  if (!kShareColumns.contains(field)) return {};
  // Read through its text; a value that is not a number becomes 0.
  const double processed = q->value(row, QStringLiteral("Processed")).toString().toDouble();
  return CodeCellText(q->value(row, column).toString().toDouble(), processed, btPerc->isChecked());
}

bool Tfrm_Globale::cellHighlighted(int row, int column) const {
  if (!kShareColumns.contains(q->columnNames().value(column))) return false;
  const double processed = q->value(row, QStringLiteral("Processed")).toString().toDouble();
  // The cell's share of Processed is compared with the slider's value.
  return IsHighlighted(CodeShare(q->value(row, column).toString().toDouble(), processed), tbAlert->value());
}

void Tfrm_Globale::tbAlertChange() {
  lbAlertValue->setText(QString::number(tbAlert->value()) + QLatin1Char('%'));
  // Only a repaint: the delegate reads the new threshold, and no statement runs again.
  grd->viewport()->update();
}

void Tfrm_Globale::btPercClick() { grd->viewport()->update(); }

void Tfrm_Globale::qAfterOpen() {
  // Only the window's columns, in its order.
  ArrangeColumns(*grd, *q, presentation_);
  // The base qAfterOpen is not called here; the queued step in startChart calls it once the chart
  // is drawn, so Run stays disabled until then.
  startChart();
}

void Tfrm_Globale::qFailed(const QString& error) {
  // The chart step that normally hides the progress window never runs after a failure.
  hideProgress();
  Tfrm_Base::qFailed(error);
}

void Tfrm_Globale::clearChart() {
  // Blocks signals so clearing the legend sends no itemChanged to lstLegendClickCheck.
  const QSignalBlocker block(lstLegend);
  lstLegend->clear();
  QChart* c = chart();
  c->removeAllSeries();
  // removeAxis gives the axis back to the caller, so each one is deleted here; leaving them would
  // pile up axes across runs.
  for (QAbstractAxis* axis : c->axes()) {
    c->removeAxis(axis);
    delete axis;
  }
  c->setTitle(QStringLiteral(" "));
}

void Tfrm_Globale::startChart() {
  // The watcher belongs to this window and deletes itself later in its own finished handler.
  auto* watcher = new QFutureWatcher<TGlobalChartData>(this);
  // The run number at start; the handlers compare it with chartRun_ to recognise a newer or
  // cancelled run.
  const int run = chartRun_;
  connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, run] {
    watcher->deleteLater();
    // A cancelled run or a newer one: this chart is not shown.
    if (run != chartRun_ || !isRunning() || !q->isOpen()) return;
    // drawChart runs inside RunGuarded; the window's base open still follows in the queued step.
    RunGuarded(this, [&] { drawChart(watcher->result()); });
    // The run ends in the next turn of the event loop, which also paints the new chart: two
    // short pauses of the window instead of one long one.
    QMetaObject::invokeMethod(
        this,
        [this, run] {
          if (run != chartRun_ || !isRunning()) return;
          // The base open (timer stopped, Run enabled, cursor restored) and the progress window's
          // end happen together, after the chart is drawn.
          Tfrm_Base::qAfterOpen();
          hideProgress();
        },
        Qt::QueuedConnection);
  });
  // QtConcurrent::run stores copies of its arguments, so the task reads this snapshot of rows and
  // column names while the grid keeps the model.
  watcher->setFuture(QtConcurrent::run(BackgroundPool(), BuildGlobalChartData, shownGroupBy_, q->rows(),
                                       q->columnNames(), TGlobalStatisticsQuery::SeriesColumns(),
                                       kMaxChartSlots, kLogFloor));
}

void Tfrm_Globale::drawChart(const TGlobalChartData& data) {
  // Cleared again so a chart drawn over an earlier one never stacks series or axes.
  clearChart();
  QChart* c = chart();
  auto* xAxis = new QCategoryAxis;
  xAxis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
  for (const auto& [text, position] : data.labels) xAxis->append(text, position);
  // Half a slot on either side: a single slot stands in the middle, the last label is not cut.
  xAxis->setRange(-0.5, std::max(1, data.slotCount) - 0.5);
  // A label is centred on its slot: the last one needs room beyond the plot's right edge.
  const int lastLabel = data.labels.isEmpty() ? 0 : QFontMetrics(xAxis->labelsFont()).horizontalAdvance(data.labels.last().first);
  // Half the last label's width plus 4 pixels; a label 60 pixels wide gives a right margin of 34.
  c->setMargins(QMargins(0, 0, lastLabel / 2 + 4, 0));
  auto* yAxis = new QLogValueAxis;
  yAxis->setBase(10);
  // Whole numbers in the locale's form, as the grid writes them (no "1e+06").
  c->setLocalizeNumbers(true);
  c->setLocale(QLocale());
  yAxis->setLabelFormat(QStringLiteral("%.0f"));
  c->addAxis(xAxis, Qt::AlignBottom);
  c->addAxis(yAxis, Qt::AlignLeft);

  // Blocks signals so the check states set on the new legend items do not reach
  // lstLegendClickCheck.
  const QSignalBlocker block(lstLegend);
  int index = 0;
  for (const TGlobalChartData::TSeries& measure : data.series) {
    auto* s = new QLineSeries(c);
    s->setName(measure.name);
    // A single slot is a point, which a line without markers would not show.
    s->setPointsVisible(data.slotCount == 1);
    c->addSeries(s);
    // Colours repeat every 15 series: series 15 gets the first colour again.
    s->setColor(kSeriesColours[index % std::size(kSeriesColours)]);  // after the theme's colour
    s->attachAxis(xAxis);
    s->attachAxis(yAxis);
    // All points at once, after the axes: adding a full series or appending point by point
    // recomputes the chart each time.
    s->replace(measure.points);
    const int at = index++;
    // Clicking a line selects it as a legend click would; at is its index in chart order.
    connect(s, &QLineSeries::clicked, this, [this, at] { selectSeries(at); });
    // One legend item per series, in the same order, so a legend row equals its series' index in
    // series(), which the delegate and the handlers rely on.
    auto* item = new QListWidgetItem(lstLegend);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Checked);
  }
  // From the floor to twice the largest value; a maximum of 1000 gives 0.5 to 2000.
  yAxis->setRange(kLogFloor, data.maximum * 2);
}

// The chart's line series in the order they were added, which is the legend's row order.
QList<QLineSeries*> Tfrm_Globale::series() const {
  QList<QLineSeries*> all;
  for (QAbstractSeries* s : chart()->series())
    if (auto* line = qobject_cast<QLineSeries*>(s)) all << line;
  return all;
}

QChart* Tfrm_Globale::chart() const { return chrt->chart(); }

// Safe only because chrt was created as a TValueMarksChartView in the constructor.
TValueMarksChartView* Tfrm_Globale::marks() const { return static_cast<TValueMarksChartView*>(chrt); }

// An index outside the series is ignored. Otherwise every pen goes back to width 1 and the chosen
// series gets width 3.
void Tfrm_Globale::selectSeries(int index) {
  const QList<QLineSeries*> all = series();
  if (index < 0 || index >= all.size()) return;
  for (QLineSeries* s : all) {
    QPen pen = s->pen();
    pen.setWidth(1);
    s->setPen(pen);
  }
  QPen pen = all[index]->pen();
  pen.setWidth(3);
  all[index]->setPen(pen);
  // Value marks as the grid shows the measure; zeros are drawn on the axis's floor.
  const bool size = all[index]->name() == QLatin1String("MailSize");
  marks()->setMarkedSeries(all[index], [size](double value) {
    const double shown = value <= kLogFloor ? 0.0 : value;
    return size ? SizeText(shown) : CountText(shown);
  });
  // Keeps the legend's selection in step with a click on the line, and repaints the legend so the
  // selected title turns bold.
  lstLegend->setCurrentRow(index);
  chart()->setTitle(measureDescription(all[index]->name()));
  lstLegend->viewport()->update();
}

void Tfrm_Globale::lstLegendClick(int index) {
  selectSeries(index);
  const QList<QLineSeries*> all = series();
  if (index < 0 || index >= all.size()) return;
  const QString description = measureDescription(all[index]->name());
  lstLegend->setToolTip(description);
  // The description is also shown at once at the clicked item's top-left corner.
  if (QListWidgetItem* item = lstLegend->item(index))
    QToolTip::showText(lstLegend->viewport()->mapToGlobal(lstLegend->visualItemRect(item).topLeft()), description,
                       lstLegend);
}

void Tfrm_Globale::lstLegendClickCheck(int index) {
  const QList<QLineSeries*> all = series();
  QListWidgetItem* item = lstLegend->item(index);
  // A missing item or a row past the series count is ignored; otherwise the check state shows or
  // hides that series.
  if (!item || index >= all.size()) return;
  all[index]->setVisible(item->checkState() == Qt::Checked);
}

}  // namespace kvt
