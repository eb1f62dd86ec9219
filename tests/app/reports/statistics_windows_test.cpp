// The statistics windows driven headless on the fixture day.
#include <gtest/gtest.h>

#include <QAction>
#include <QChart>
#include <QClipboard>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QImage>
#include <QLocale>
#include <QRegularExpression>
#include <QTableView>
#include <QTest>
#include <functional>
#include <memory>
#include <QLabel>
#include <QLineSeries>
#include <QListWidget>
#include <QSlider>
#include <QToolButton>
#include <QTreeWidget>

#include "app/reports/background_query.h"
#include "app/reports/date_picker.h"
#include "app/reports/domain_statistics_window.h"
#include "app/reports/duration_window.h"
#include "app/reports/global_window.h"
#include "app/reports/ip_statistics_window.h"
#include "app/reports/progress_window.h"
#include "app/reports/summary_router.h"
#include "app/reports/value_marks_chart_view.h"
#include "app/reports/total_db_grid.h"
#include "app/reports/tuning_window.h"
#include "app/reports/user_statistics_window.h"
#include "app/shell/domain_list.h"
#include "reports/chunked_result_model.h"
#include "reports/statistics_texts.h"
#include "db/shared_connection.h"
#include "tests/app/reports/report_test_environment.h"

namespace kvt {
namespace {

using testing::TReportEnvironment;
using testing::WaitFor;

// Clicking Run returns before the query ends, so this polls until the summary check, the run and
// the opening of the result are all done. A failed ASSERT here returns only from this helper, so
// the calling test keeps running after a timed-out wait.
void run(Tfrm_Base& window) {
  window.findChild<QToolButton*>("btRun")->click();
  // The statistics first ask whether the summaries hold the range, then run.
  const auto* router = window.findChild<TSummaryRouter*>();
  // A window without a summary router counts as not checking, so the wait then rests on the
  // running flag and the open result alone.
  ASSERT_TRUE(WaitFor([&] { return !(router && router->Checking()) && !window.isRunning() && window.result()->isOpen(); }));
}

// Compares every pixel by exact RGB, ignoring alpha, and stops at the first match. The chart tests
// turn antialiasing off so that line pixels keep the exact series colour.
bool hasColour(const QImage& image, const QColor& colour) {
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixelColor(x, y).rgb() == colour.rgb()) return true;
  return false;
}

// Hour grouping drives the whole global window: threshold highlighting, the percentage view and
// its copy, series selection through the legend, hiding series, and the colours of the rendered
// chart.
TEST(GlobalWindowTest, ThresholdPercentagesAndChart) {
  TReportEnvironment env;
  Tfrm_Globale window;
  window.resize(1200, 800);
  window.show();
  // Before any run the threshold label already reads 10%.
  EXPECT_EQ(window.findChild<QLabel*>("lbAlertValue")->text(), "10%");
  window.findChild<QComboBox*>("cmbGroupBy")->setCurrentIndex(0);  // hour
  run(window);
  TChunkedResultModel& q = *window.result();
  ASSERT_GT(q.rowCount(), 1);
  EXPECT_EQ(q.headerData(q.columnIndex("Tempo"), Qt::Horizontal).toString(), "Hour");
  EXPECT_TRUE(q.displayText(0, q.columnIndex("Tempo")).endsWith(":00:00"));

  // Threshold 0: every share of at least 1 %; 100: nothing. Processed, ERROR, MailSize never.
  auto* threshold = window.findChild<QSlider*>("tbAlert");
  // Only the extremes are checked. At 0, a share cell is highlighted exactly when its CodeShare of
  // Processed reaches 1, so a cell below 1 stays plain. At 100, no cell is highlighted.
  for (int at : {0, 100}) {
    threshold->setValue(at);
    EXPECT_EQ(window.findChild<QLabel*>("lbAlertValue")->text(), QString::number(at) + "%");
    for (int r = 0; r < q.rowCount(); ++r) {
      const double processed = q.value(r, "Processed").toDouble();
      for (const char* field : {"Succeeded", "SCAN", "TARP", "Processed", "ERROR", "MailSize"}) {
        SCOPED_TRACE(field);
        const int c = q.columnIndex(field);
        // Processed, ERROR and MailSize are not shares of Processed, so they are never highlighted
        // at any threshold.
        const bool share = QString(field) != "Processed" && QString(field) != "ERROR" && QString(field) != "MailSize";
        const bool expected = share && at == 0 && CodeShare(q.value(r, c).toDouble(), processed) >= 1;
        EXPECT_EQ(window.cellHighlighted(r, c), expected);
      }
    }
  }
  // After btPerc the Succeeded cell shows its CodeShare against the row's Processed, followed by "
  // %".
  window.findChild<QToolButton*>("btPerc")->click();
  const int succeeded = q.columnIndex("Succeeded");
  const QString share =
      QString::number(CodeShare(q.value(0, succeeded).toDouble(), q.value(0, "Processed").toDouble())) + " %";
  EXPECT_EQ(window.cellText(0, succeeded), share);
  // "Copy" copies the share as shown.
  window.findChild<TTotalDBGrid*>("grd")->setCurrentIndex(q.index(0, succeeded));
  window.findChild<QAction*>("mnuCopy")->trigger();
  EXPECT_EQ(QApplication::clipboard()->text(), share);

  // One series and one checked legend entry per measure.
  const QList<QLineSeries*> series = window.series();
  auto* legend = window.findChild<QListWidget*>("lstLegend");
  // There are 15 series and 15 legend rows, and legend row i belongs to series[i]; the loops below
  // rely on that pairing.
  ASSERT_EQ(series.size(), 15);
  ASSERT_EQ(legend->count(), 15);
  EXPECT_EQ(series[2]->name(), "DNSBL");
  // Clicking legend row 2 selects DNSBL. The chart title becomes the long name, the pen widens to
  // 3, and the value marks follow that series. Selecting series 0 then restores width 1 and the
  // title Processed.
  window.lstLegendClick(2);
  EXPECT_EQ(window.chart()->title(), "DNS Black List");
  EXPECT_EQ(series[2]->pen().width(), 3);
  EXPECT_EQ(window.marks()->markedSeries(), series[2]);
  window.selectSeries(0);
  EXPECT_EQ(series[2]->pen().width(), 1);
  EXPECT_EQ(window.chart()->title(), "Processed");

  // Hiding a series keeps its legend entry, unchecked.
  const QStringList visible{"Succeeded", "SCAN", "MailSize"};
  // Only Succeeded, SCAN and MailSize stay checked. The legend keeps all 15 rows, and Processed
  // (series 0) becomes invisible.
  for (int i = 0; i < legend->count(); ++i)
    legend->item(i)->setCheckState(visible.contains(series[i]->name()) ? Qt::Checked : Qt::Unchecked);
  EXPECT_EQ(legend->count(), 15);
  EXPECT_FALSE(series[0]->isVisible());
  EXPECT_EQ(legend->item(0)->checkState(), Qt::Unchecked);

  // Rendered, the chart shows a line in the colour of each visible series and none of the others.
  auto* view = window.findChild<QChartView*>("chrt");
  // With antialiasing off, each drawn line keeps the exact colour of its series, which hasColour
  // needs.
  view->setRenderHint(QPainter::Antialiasing, false);
  window.selectSeries(-1);
  // Passes only if the series colours are distinct: a hidden series that shares a visible one's
  // colour would be reported as drawn.
  const auto check = [&] {
    const QImage image = view->grab().toImage();
    for (QLineSeries* s : series) {
      SCOPED_TRACE(s->name().toStdString());
      EXPECT_EQ(hasColour(image, s->color()), s->isVisible());
    }
  };
  check();
  // The legend row is found through the series list, so SCAN is unchecked by its position. The
  // check then expects SCAN's colour to be gone too.
  legend->item(series.indexOf(window.series()[7]))->setCheckState(Qt::Unchecked);  // SCAN
  EXPECT_EQ(series[7]->name(), "SCAN");
  check();
}

// The two inserted rows, with a NULL and an empty recipient domain, must show up as the keys N/A
// and <>. The test runs first without a local domain list, then with a one-line list file holding
// the least frequent domain.
TEST(DomainStatisticsWindowTest, OnlyLocalDomainsAndKeyTexts) {
  TReportEnvironment env;
  env.dataModule.cnn.Execute("INSERT INTO smtp (lg_Date,lg_Time,lg_ToDomain,lg_Size,lg_Error,lg_ClientSession) VALUES "
                             "('2007-01-31','10:00:00',NULL,0,'OK','N'),('2007-01-31','10:00:00','',0,'OK','N')");
  // ORDER BY COUNT(*) LIMIT 1 picks the recipient domain with the fewest client-session rows; ties
  // are settled by SQLite's order.
  const QString local = env.dataModule.cnn
                            .Query("SELECT lg_ToDomain FROM smtp WHERE lg_ClientSession='N' AND lg_ToDomain<>'' "
                                   "GROUP BY lg_ToDomain ORDER BY COUNT(*) LIMIT 1")
                            .rows.at(0).at(0).toString();
  {
    // Without a local domain list the check box is disabled.
    Tfrm_DomainStatistics window;
    EXPECT_FALSE(window.findChild<QCheckBox*>("chkOnlyLocalDomains")->isEnabled());
    ASSERT_TRUE(testing::InitDateRangeAndWait(window));
    run(window);
    TChunkedResultModel& q = *window.result();
    QStringList keys;
    for (int r = 0; r < q.rowCount(); ++r) keys << q.displayText(r, 0);
    EXPECT_TRUE(keys.contains("N/A"));
    EXPECT_TRUE(keys.contains("<>"));
    const auto* grid = window.findChild<TTotalDBGrid*>("grd");
    EXPECT_EQ(grid->TotalText(0), "Total");
    // The total counts every client-session row, including the two just inserted.
    EXPECT_EQ(window.Totals[q.columnIndex("Conteggio")],
              CountText(env.count("SELECT COUNT(*) FROM smtp WHERE lg_ClientSession='N'")));
  }
  // The file holds the one domain with a CRLF line end. The second window is created only after
  // the list is switched to that file, which is what enables the check box.
  const std::string file = env.temp.write("domains.txt", local.toStdString() + "\r\n");
  env.dataModule.DomainList.SetFileName(QString::fromStdString(file));
  env.dataModule.DomainList.SetMethod(dgmFile);
  Tfrm_DomainStatistics window;
  auto* onlyLocal = window.findChild<QCheckBox*>("chkOnlyLocalDomains");
  ASSERT_TRUE(onlyLocal->isEnabled());
  onlyLocal->setChecked(true);
  ASSERT_TRUE(testing::InitDateRangeAndWait(window));
  run(window);
  TChunkedResultModel& q = *window.result();
  // With only local domains checked, exactly one row is left, and its count matches a direct SQL
  // count for that domain.
  ASSERT_EQ(q.rowCount(), 1);
  EXPECT_EQ(q.value(0, 0).toString(), local);
  EXPECT_EQ(q.value(0, "Conteggio").toLongLong(),
            env.count("SELECT COUNT(*) FROM smtp WHERE lg_ClientSession='N' AND lg_ToDomain='" + local + "'"));
  // The loaded list is written into the domains table as a single row.
  EXPECT_EQ(env.count("SELECT COUNT(*) FROM domains"), 1);
  EXPECT_TRUE(q.data(q.index(0, 0), Qt::FontRole).value<QFont>().bold());
}

// When the direction changes, the chosen domain is kept if the new direction's list also holds it;
// otherwise the first entry of that list is taken.
TEST(UserStatisticsWindowTest, TheDomainStaysWhenTheDirectionChanges) {
  TReportEnvironment env;
  Tfrm_UserStatistics window;
  auto* direction = window.findChild<QComboBox*>("cmbDirection");
  auto* domain = window.findChild<QComboBox*>("cmbDomain");
  // The domains found in the table arrive after the window has opened.
  ASSERT_TRUE(WaitFor([&] { return !window.domainsLoading(); }));
  EXPECT_FALSE(window.ReceivedDomains.isEmpty());
  EXPECT_FALSE(window.SentDomains.isEmpty());
  EXPECT_EQ(domain->count(), window.ReceivedDomains.size());
  EXPECT_EQ(domain->currentText(), window.ReceivedDomains.first());
  // The lists are replaced, and cmbDirectionChange refills the combo for direction 0 from
  // ReceivedDomains. b.org is in both lists, so it survives the switch to sent. c.org is only in
  // SentDomains, so switching back falls to a.org.
  window.ReceivedDomains = {"a.org", "b.org"};
  window.SentDomains = {"b.org", "c.org"};
  window.cmbDirectionChange();
  domain->setCurrentText("b.org");
  direction->setCurrentIndex(1);
  EXPECT_EQ(domain->currentText(), "b.org");
  domain->setCurrentText("c.org");
  direction->setCurrentIndex(0);
  EXPECT_EQ(domain->currentText(), "a.org");
  // Direction 0 filters on lg_ClientSession='N' and appends the chosen recipient domain last.
  const QString where = window.Query().BuildWhere();
  EXPECT_TRUE(where.contains("lg_ClientSession='N'")) << where.toStdString();
  EXPECT_TRUE(where.endsWith(" AND lg_ToDomain='a.org'")) << where.toStdString();
}

TEST(UserStatisticsWindowTest, ClosingTheWindowStopsTheDomainListsStillBeingRead) {
  TReportEnvironment env;
  // An endless table: the window's opening reads (server list, then the domain lists, on its own
  // connection) never finish. Changed before the window opens, so no read meets the change.
  env.dataModule.cnn.Execute("ALTER TABLE smtp RENAME TO smtp_stored");
  env.dataModule.cnn.Execute(
      "CREATE VIEW smtp AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n) "
      "SELECT CASE WHEN i>0 THEN 'X' END AS lg_ClientSession,'d.org' AS lg_FromDomain,'d.org' AS lg_ToDomain,"
      "'OK' AS lg_Error,'main' AS lg_Server FROM n");
  auto window = std::make_unique<Tfrm_UserStatistics>();
  QElapsedTimer reading;
  reading.start();
  // The return value is ignored: this is only a 300 ms pause that lets the reads get under way.
  WaitFor([&] { return reading.elapsed() > 300; });
  ASSERT_TRUE(window->domainsLoading());
  // The weak_ptr observes the window's connection without owning it. It expires only once every
  // owner has let go after the window is destroyed.
  const std::weak_ptr<Connection> connection = WindowConnection(window.get());
  window.reset();
  // The endless statements stopped: the window's connection is released and closed.
  EXPECT_TRUE(WaitFor([&] { return connection.expired(); }));
  EXPECT_TRUE(WaitForSharedConnectionsClosed(std::chrono::seconds(10)));
}

// The expected advice is computed independently, by running the same tuning query from the fixture
// day and passing its rows to TuningAdvice.
TEST(TuningWindowTest, AdviceOfTheFixtureDay) {
  TReportEnvironment env;
  Tfrm_Tuning window;
  EXPECT_EQ(window.windowTitle(), "frm_Tuning");
  window.findChild<TDatePicker*>("dtpFrom")->setDate(QDate(2007, 1, 31));
  run(window);
  TGlobalStatisticsQuery q = TuningQuery(ssSQLite);
  q.base.from = QDate(2007, 1, 31);
  const TWarningList expected = TuningAdvice(env.dataModule.cnn.Query(q.Statement()));
  EXPECT_EQ(window.WarningList, expected);
  auto* list = window.findChild<QTreeWidget*>("lstv");
  // The tree shows one top-level row per warning, in WarningList order.
  ASSERT_EQ(list->topLevelItemCount(), int(expected.size()));
  // The fixture day has one TARP session, so what it advises depends on the order of equal values:
  // DNSBL, ANA, AV, DBF (none each) come first, and AV is advised.
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(list->topLevelItem(0)->text(0), "Antivirus");
  EXPECT_EQ(list->topLevelItem(0)->text(1), "Apply some rule to prevent common virus");
}

// Cancel in a statistics window closes its busy window at once and stops its statement.
TEST(StatisticsWindowsConcurrency, CancelClosesTheBusyWindowAndStopsTheStatement) {
  // Each window type gets a fresh environment, so the slowed table from one case never reaches the
  // next.
  const struct {
    const char* name;
    std::function<Tfrm_Base*()> create;
  } cases[] = {
      {"global", [] { return new Tfrm_Globale; }},
      {"IP statistics", [] { return new Tfrm_IPStatistics; }},
      {"tuning", [] { return new Tfrm_Tuning; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TReportEnvironment env;
    std::unique_ptr<Tfrm_Base> window(c.create());
    // Its server list is read on its own connection first: before the table becomes slow.
    ASSERT_TRUE(WaitFor([&] { return window->findChild<QComboBox*>("cmbServer")->count() > 1; }));
    env.makeSmtpSlow();
    window->show();
    window->findChild<QToolButton*>("btRun")->click();
    // The 300 ms pause lets the statement start and the progress window appear with its initial
    // text.
    QTest::qWait(300);
    ASSERT_TRUE(window->isRunning());
    ASSERT_TRUE(ProgressWindow());
    EXPECT_EQ(ProgressWindow()->lbFilename->text(), "Initializing...");
    window->findChild<QToolButton*>("btCancel")->click();
    // There is no wait between the click and these checks: the progress window must already be
    // gone and the status already set.
    EXPECT_FALSE(ProgressWindow());
    EXPECT_EQ(window->statusText(), "Cancelled.");
    // The statement itself may stop later, so the connection is polled until it is idle.
    EXPECT_TRUE(WaitFor([&] { return !WindowConnection(window.get())->IsExecuting(); }));
  }
}

TEST(DurationWindowTest, ANewRunClearsTheCancelledText) {
  TReportEnvironment env;
  Tfrm_Duration window;
  // Cancel is clicked straight after Run. The next run must replace "Cancelled." with an empty
  // status.
  window.findChild<QToolButton*>("btRun")->click();
  window.findChild<QToolButton*>("btCancel")->click();
  EXPECT_EQ(window.statusText(), "Cancelled.");
  run(window);
  EXPECT_EQ(window.statusText(), "");
}

TEST(DurationWindowTest, TotalsRow) {
  TReportEnvironment env;
  Tfrm_Duration window;
  ASSERT_TRUE(testing::InitDateRangeAndWait(window));
  run(window);
  TChunkedResultModel& q = *window.result();
  auto* grid = window.findChild<TTotalDBGrid*>("grd");
  EXPECT_EQ(grid->TotalText(q.columnIndex("MailCount")), CountText(env.count("SELECT COUNT(*) FROM smtp")));
  EXPECT_EQ(grid->TotalText(q.columnIndex("SumDuration")),
            DurationText(env.count("SELECT SUM(lg_Duration) FROM smtp")));
  // The error column is text and gets no total.
  EXPECT_EQ(grid->TotalText(q.columnIndex("lg_Error")), "");
  // An empty result: zeros.
  window.findChild<TDatePicker*>("dtpFrom")->setDate(QDate(2007, 2, 1));
  run(window);
  EXPECT_EQ(q.rowCount(), 0);
  EXPECT_EQ(grid->TotalText(q.columnIndex("MailCount")), "0");
  EXPECT_EQ(grid->TotalText(q.columnIndex("SumDuration")), "00:00");
}

}  // namespace
}  // namespace kvt

namespace kvt {
namespace {

// Every statistics window tells the current row and the number of rows, as the searches tell
// their count.
TEST(StatisticsWindowsTest, TheStatusTellsTheCurrentRowOfAllRows) {
  TReportEnvironment env;
  const struct {
    const char* name;
    std::function<Tfrm_Base*()> create;
  } windows[] = {
      {"global", [] { return new Tfrm_Globale; }},
      {"duration", [] { return new Tfrm_Duration; }},
      {"domains", [] { return new Tfrm_DomainStatistics; }},
      {"ips", [] { return new Tfrm_IPStatistics; }},
  };
  for (const auto& w : windows) {
    SCOPED_TRACE(w.name);
    std::unique_ptr<Tfrm_Base> window(w.create());
    ASSERT_TRUE(testing::InitDateRangeAndWait(*window));
    window->resize(1000, 700);
    window->show();
    run(*window);
    TChunkedResultModel& q = *window->result();
    ASSERT_GT(q.rowCount(), 1);
    // The row count is written with the current locale's digit grouping, as in the status text.
    const QString rows = QLocale().toString(q.rowCount());
    EXPECT_EQ(window->statusText(), " Row 1 of " + rows);
    auto* grid = window->findChild<QTableView*>("grd");
    // Moving to row 2 in the same column must update the status without a new run.
    grid->setCurrentIndex(q.index(1, grid->currentIndex().column()));
    EXPECT_EQ(window->statusText(), " Row 2 of " + rows);
  }
  // The tuning window has no result grid, so its count is the number of advice rows.
  Tfrm_Tuning tuning;
  tuning.findChild<TDatePicker*>("dtpFrom")->setDate(QDate(2007, 1, 31));
  run(tuning);
  const int warnings = tuning.findChild<QTreeWidget*>("lstv")->topLevelItemCount();
  ASSERT_GT(warnings, 0);
  EXPECT_EQ(tuning.statusText(), " Row 1 of " + QLocale().toString(warnings));
}

// One day by day is one slot: a point, not an empty chart.
TEST(GlobalWindowTest, ASingleSlotIsDrawn) {
  TReportEnvironment env;
  Tfrm_Globale window;
  window.resize(1200, 800);
  window.show();
  // The fixture holds a single day, so grouping by day yields one row and one point per series.
  window.findChild<QComboBox*>("cmbGroupBy")->setCurrentIndex(1);  // day
  run(window);
  ASSERT_EQ(window.result()->rowCount(), 1);
  // The series are built after the run ends, so the test waits until all 15 exist.
  ASSERT_TRUE(WaitFor([&] { return window.series().size() == 15; }));
  auto* view = window.findChild<QChartView*>("chrt");
  view->setRenderHint(QPainter::Antialiasing, false);
  // Only Processed stays visible, so finding its colour proves that the single point is drawn.
  for (QLineSeries* s : window.series()) s->setVisible(s->name() == "Processed");
  QLineSeries* processed = window.series().front();
  ASSERT_EQ(processed->count(), 1);
  EXPECT_TRUE(hasColour(view->grab().toImage(), processed->color()));
}

// The value marks read as the grid writes numbers and stay inside the plot area.
TEST(GlobalWindowTest, ValueMarksAreGridNumbersInsideThePlot) {
  TReportEnvironment env;
  // US English fixes the separators, so that a mark like "1,234.50" can be matched. The default
  // locale is restored at the end.
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  Tfrm_Globale window;
  window.resize(1200, 800);
  window.show();
  window.findChild<QComboBox*>("cmbGroupBy")->setCurrentIndex(0);  // hour
  run(window);
  ASSERT_TRUE(WaitFor([&] { return window.series().size() == 15; }));
  // The series index comes from SeriesColumns, so the series are taken to be ordered as those
  // columns.
  const int mailSize = int(TGlobalStatisticsQuery::SeriesColumns().indexOf("MailSize"));
  window.selectSeries(mailSize);
  // The plot area is in chart coordinates. Shifting it by the chart's position puts it in the same
  // coordinates as the mark boxes.
  const QRectF plot = window.chart()->plotArea().translated(window.chart()->pos());
  const auto marks = window.marks()->marks();
  ASSERT_FALSE(marks.isEmpty());
  for (const auto& [text, box] : marks) {
    SCOPED_TRACE(text.toStdString());
    // Marks never use exponent notation. They always carry grouped thousands and exactly two
    // decimals.
    EXPECT_FALSE(text.contains('e'));
    EXPECT_TRUE(QRegularExpression("^[0-9]{1,3}(,[0-9]{3})*\\.[0-9]{2}$").match(text).hasMatch());
    // A one-pixel margin allows for rounding at the edges of the plot area.
    EXPECT_TRUE(plot.adjusted(-1, -1, 1, 1).contains(box));
  }
  QLocale::setDefault(QLocale::system());
}

}  // namespace
}  // namespace kvt
