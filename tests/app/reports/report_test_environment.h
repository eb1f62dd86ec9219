#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QString>
#include <functional>

#include "app/reports/base_report_window.h"
#include "app/shell/data_module.h"
#include "db/table_statements.h"
#include "tests/support/fixture_day.h"
#include "tests/support/temp_dir.h"

namespace kvt::testing {

// What the report window tests stand on: a data module on a fresh SQLite file holding the
// fixture day (31 January 2007, stored logs included), with the user's settings cleared.
class TReportEnvironment {
 public:
  TReportEnvironment() {
    OpenUserSettings()->clear();
    dataModule.SetConnectionString(QStringLiteral("Provider=SQLite;Data Source=") +
                                   QString::fromStdString(temp.file("kvt.db")));
    ImportFixtureDay(dataModule.cnn, true);
  }
  ~TReportEnvironment() { dataModule.cnn.Close(); }

  long long count(const QString& sql) { return dataModule.cnn.Query(sql).rows.at(0).at(0).toLongLong(); }
  // The smtp table as a view that repeats every row ten million times: its first rows come at
  // once, a statement that reads it all runs for minutes (for Cancel). LIMIT keeps the filters
  // out of the view, where an index would find no row at once.
  void makeSmtpSlow() {
    // Without a mark the statistics read the rows (the view) at once, without the summaries' check.
    // One transaction: a window reading on its own connection meanwhile sees the table or the
    // view, never neither.
    dataModule.cnn.Execute("BEGIN IMMEDIATE");
    dataModule.cnn.Execute("DELETE FROM smtp_sum_mark");
    dataModule.cnn.Execute("ALTER TABLE smtp RENAME TO smtp_rows");
    dataModule.cnn.Execute(
        "CREATE VIEW smtp AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<10000000) "
        "SELECT s.* FROM n CROSS JOIN smtp_rows s LIMIT -1");
    dataModule.cnn.Execute("COMMIT");
  }

  TTempDir temp;
  TDM dataModule;
};

// Processes events until cond holds; false after 10 s.
inline bool WaitFor(const std::function<bool()>& cond) {
  QElapsedTimer timer;
  timer.start();
  while (!cond() && timer.elapsed() < 10000) QApplication::processEvents(QEventLoop::AllEvents, 20);
  return cond();
}

// Opens a report window's date range as OpenReportWindow does and waits for it to arrive.
inline bool InitDateRangeAndWait(Tfrm_Base& window) {
  window.InitDateRange();
  return WaitFor([&] { return window.DateRangeRead(); });
}

}  // namespace kvt::testing
