// How fast the statistics windows answer on a large SQLite database, next to the sqlite3 shell
// running the same statement in the same run: time to result, the longest stall of the window's
// event loop while it waited, and how soon Cancel takes effect.
//
//   statistics_bench DATABASE        (bench/make-report-db builds one)
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>
#include <QToolButton>
#include <cstdio>
#include <functional>
#include <memory>

#include "app/reports/date_picker.h"
#include "app/reports/domain_statistics_window.h"
#include "app/reports/duration_window.h"
#include "app/reports/global_window.h"
#include "app/reports/ip_statistics_window.h"
#include "app/reports/progress_window.h"
#include "app/reports/user_statistics_window.h"
#include "app/shell/data_module.h"
#include "reports/chunked_result_model.h"

using namespace kvt;

namespace {

struct TTiming {
  qint64 resultMs = -1;
  qint64 longestStallMs = 0;
};

// Runs the window's statement and waits in the event loop, noting the longest gap between two
// turns of the loop (a stall the user would feel).
TTiming runWindow(Tfrm_Base& window) {
  TTiming timing;
  QElapsedTimer clock, gap;
  QTimer tick;
  tick.start(2);
  clock.start();
  gap.start();
  window.findChild<QToolButton*>("btRun")->click();
  while (window.isRunning() || !window.result()->isOpen()) {
    QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    timing.longestStallMs = std::max(timing.longestStallMs, gap.restart());
    if (clock.elapsed() > 1800000) break;
  }
  timing.resultMs = clock.elapsed();
  return timing;
}

// Milliseconds the sqlite3 shell needs for the statement (its output discarded).
qint64 shellMs(const QString& database, const QString& statement) {
  QProcess shell;
  QElapsedTimer clock;
  clock.start();
  shell.start(QStringLiteral("sqlite3"), {database, statement});
  shell.waitForFinished(1800000);
  shell.readAllStandardOutput();
  return shell.exitCode() == 0 ? clock.elapsed() : -1;
}

// Milliseconds from Cancel to the window being idle again, a second after the start.
qint64 cancelMs(Tfrm_Base& window) {
  window.findChild<QToolButton*>("btRun")->click();
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < 1000) QApplication::processEvents(QEventLoop::AllEvents, 10);
  if (!window.isRunning()) return -1;  // finished before Cancel
  clock.restart();
  window.findChild<QToolButton*>("btCancel")->click();
  while (window.isRunning()) QApplication::processEvents(QEventLoop::AllEvents, 5);
  HideProgress();
  return clock.elapsed();
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: statistics_bench DATABASE\n");
    return 1;
  }
  const QString database = QString::fromLocal8Bit(argv[1]);
  OpenUserSettings()->clear();
  CurrentSQLSyntax = ssSQLite;
  TDM dm;
  dm.SetConnectionString(QStringLiteral("Provider=SQLite;Data Source=") + database);
  const long long rows = dm.cnn.Query("SELECT COUNT(*) FROM smtp").rows.at(0).at(0).toLongLong();
  std::printf("%lld smtp rows in %s\n", rows, qPrintable(database));
  shellMs(database, "SELECT COUNT(*) FROM smtp WHERE lg_Size>=0");  // warm the page cache

  struct TCase {
    const char* name;
    std::function<Tfrm_Base*()> create;
  } cases[] = {
      {"global by day", [] {
         auto* w = new Tfrm_Globale;
         w->findChild<QComboBox*>("cmbGroupBy")->setCurrentIndex(1);
         return w;
       }},
      {"global by hour", [] { return new Tfrm_Globale; }},
      {"duration", [] { return new Tfrm_Duration; }},
      {"domain statistics", [] { return new Tfrm_DomainStatistics; }},
      {"user statistics", [] { return new Tfrm_UserStatistics; }},
      {"IP statistics", [] { return new Tfrm_IPStatistics; }},
  };
  std::printf("%-20s %10s %10s %7s %10s %10s\n", "window", "window ms", "shell ms", "ratio", "stall ms", "cancel ms");
  for (const TCase& c : cases) {
    std::unique_ptr<Tfrm_Base> window(c.create());
    window->InitDateRange();
    // Every day of the table.
    window->findChild<TDatePicker*>("dtpFrom")->setChecked(false);
    window->show();
    const qint64 cancel = cancelMs(*window);
    const TTiming timing = runWindow(*window);
    const qint64 shell = shellMs(database, window->result()->statement());
    std::printf("%-20s %10lld %10lld %7.2f %10lld %10lld\n", c.name, static_cast<long long>(timing.resultMs),
                static_cast<long long>(shell), shell > 0 ? double(timing.resultMs) / double(shell) : 0.0,
                static_cast<long long>(timing.longestStallMs), static_cast<long long>(cancel));
    std::fflush(stdout);
  }
  dm.cnn.Close();
  return 0;
}
