// Windows beside a long statement: while a statistics window runs over every day of a large
// database, a second window opens and searches; a window with a running statement is closed;
// Cancel; copying a result of 1,000,000 rows; quitting with statements running. Prints how long
// each took and the longest stall of the GUI thread's event loop while it happened.
//
//   windows_bench DATABASE                 SQLite (bench/make-report-db builds one)
//   windows_bench --mysql [--rows N]       a private MariaDB server filled like report_bench
//                                          --mysql (default 1,000,000 rows)
//   --window NAME   the long statistics window: "global by day" (default), "IP statistics",
//                   "domain statistics"
//   --copy-only     only the copy of 1,000,000 rows from the console
#include <sys/resource.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

#include "app/console/sql_window.h"
#include "app/reports/date_picker.h"
#include "app/reports/domain_statistics_window.h"
#include "app/reports/global_window.h"
#include "app/reports/ip_statistics_window.h"
#include "app/reports/progress_window.h"
#include "app/reports/smtp_search_window.h"
#include "app/shell/application_style.h"
#include "app/shell/data_module.h"
#include "bench/mariadb_report_database.h"
#include "bench/peak_memory.h"
#include "core/log_file.h"
#include "reports/chunked_result_model.h"
#if __has_include("db/shared_connection.h")
#define KVT_WINDOW_CONNECTIONS
#include "app/reports/background_query.h"
#include "app/shell/application_quit.h"
#include "db/shared_connection.h"
#endif
#ifdef KVT_BENCH_MARIADB
#include "tests/support/mariadb_server.h"
#endif

using namespace kvt;

namespace {

// A stretch of the GUI thread's work: its time, its CPU time and what it was.
// Waits inside it: voluntary switches (a lock, a read from disk), major page faults (code or data
// read from disk), involuntary switches (other threads ran).
struct TBlock {
  qint64 ms = 0;
  qint64 cpuMs = 0;
  QString what;
  long waits = 0;
  long majorFaults = 0;
  long preempted = 0;
};

QString blockText(const TBlock& block) {
  return QStringLiteral("%1 ms (CPU %2 ms; %4 waits, %5 page reads, %6 preemptions): %3")
      .arg(block.ms)
      .arg(block.cpuMs)
      .arg(block.what)
      .arg(block.waits)
      .arg(block.majorFaults)
      .arg(block.preempted);
}

rusage threadUsage() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return usage;
}

qint64 cpuMs(const rusage& u) {
  return (qint64(u.ru_utime.tv_sec) + u.ru_stime.tv_sec) * 1000 +
         (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000;
}

TBlock usedBetween(qint64 ns, const rusage& before, const rusage& after, const QString& what) {
  return {ns / 1000000,
          cpuMs(after) - cpuMs(before),
          what,
          after.ru_nvcsw - before.ru_nvcsw,
          after.ru_majflt - before.ru_majflt,
          after.ru_nivcsw - before.ru_nivcsw};
}

// The application, timing each event that the event loop delivers on the GUI thread: the
// longest one is named in the figures, with the thread's CPU time in it (on a loaded machine the
// two differ).
class TTimedApplication : public QApplication {
 public:
  using QApplication::QApplication;
  bool notify(QObject* receiver, QEvent* event) override {
    if (depth_ > 0 && trace_ > 1 && event->type() == QEvent::Paint) return tracedPaint(receiver, event);
    if (depth_ > 0 || QThread::currentThread() != thread()) return QApplication::notify(receiver, event);
    // Named before the event: it may delete its receiver.
    const char* kind = receiver->metaObject()->className();
    const QString name = receiver->objectName();
    const int type = event->type();
    const rusage before = threadUsage();
    QElapsedTimer clock;
    clock.start();
    ++depth_;
    const bool handled = QApplication::notify(receiver, event);
    --depth_;
    note(clock.nsecsElapsed(), before,
         [&] { return QStringLiteral("event %1 to %2 \"%3\"").arg(type).arg(QLatin1String(kind), name); });
    return handled;
  }
  // Work the bench itself does on the GUI thread between two turns of the loop.
  template <typename F>
  void timed(const QString& what, F&& work) {
    const rusage before = threadUsage();
    QElapsedTimer clock;
    clock.start();
    ++depth_;
    work();
    --depth_;
    note(clock.nsecsElapsed(), before, [&] { return what; });
  }
  // The longest block since the last call.
  TBlock takeLongest() { return std::exchange(longest_, TBlock{}); }

 private:
  // A widget's paint inside a block, printed when it took 1 ms or more or waited.
  bool tracedPaint(QObject* receiver, QEvent* event) {
    const QString what = QStringLiteral("paint of %1 \"%2\" in \"%3\"")
                             .arg(QLatin1String(receiver->metaObject()->className()), receiver->objectName(),
                                  receiver->parent() ? receiver->parent()->objectName() : QString());
    const rusage before = threadUsage();
    QElapsedTimer clock;
    clock.start();
    const bool handled = QApplication::notify(receiver, event);
    const rusage after = threadUsage();
    if (clock.nsecsElapsed() >= 1000000 || after.ru_nvcsw > before.ru_nvcsw)
      std::fprintf(stderr, "    %s\n",
                   qPrintable(blockText(usedBetween(clock.nsecsElapsed(), before, after, what))));
    return handled;
  }
  template <typename F>
  void note(qint64 ns, const rusage& before, F&& what) {
    const qint64 ms = ns / 1000000;
    if (!(trace_ && ms >= 5) && !(ms > longest_.ms || longest_.what.isEmpty())) return;
    const TBlock block = usedBetween(ns, before, threadUsage(), what());
    if (trace_ && ms >= 5) std::fprintf(stderr, "  block %s\n", qPrintable(blockText(block)));
    if (ms > longest_.ms || longest_.what.isEmpty()) longest_ = block;
  }
  // KVT_BENCH_TRACE=1 prints every block of 5 ms or more as it happens; 2 also the widgets'
  // paints in them.
  const int trace_ = qEnvironmentVariableIntValue("KVT_BENCH_TRACE");
  int depth_ = 0;
  TBlock longest_;
};

TTimedApplication* timedApp() { return static_cast<TTimedApplication*>(QCoreApplication::instance()); }

// The event loop, turned until cond holds, with the longest gap between two turns noted: the
// bench's own calls between two waits count as part of the gap, as an event handler would.
class TLoop {
 public:
  TLoop() {
    tick_.start(2);
    startGap();
  }
  void until(const std::function<bool()>& cond, qint64 timeoutMs = 1800000) {
    QElapsedTimer clock;
    clock.start();
    while (!cond() && clock.elapsed() < timeoutMs) {
      QApplication::processEvents(QEventLoop::WaitForMoreEvents);
      endGap();
    }
  }
  void forMs(qint64 ms) {
    QElapsedTimer clock;
    clock.start();
    until([&] { return clock.elapsed() >= ms; });
  }
  // The longest gap since the last call, from now on.
  qint64 takeStall() { return takeLongestGap().ms; }
  // The same with what the thread did in it.
  TBlock takeLongestGap() {
    endGap();
    return std::exchange(longest_, TBlock{});
  }
  // A call on the GUI thread counts as a gap of its own.
  void noteStall(qint64 ms) { longest_.ms = std::max(longest_.ms, ms); }
  // Starts the next gap now: what came before is not measured.
  void restart() {
    startGap();
    longest_ = {};
    timedApp()->takeLongest();
  }

 private:
  void startGap() {
    gapUsage_ = threadUsage();
    gap_.restart();
  }
  void endGap() {
    const qint64 ns = gap_.nsecsElapsed();
    if (ns / 1000000 > longest_.ms)
      longest_ = usedBetween(ns, gapUsage_, threadUsage(), QStringLiteral("the longest gap"));
    startGap();
  }

  QTimer tick_;
  QElapsedTimer gap_;
  rusage gapUsage_{};
  TBlock longest_;
};

// Whether the statements of window still occupy its connection (before: the shared one).
bool busy(QWidget* window) {
#ifdef KVT_WINDOW_CONNECTIONS
  return WindowConnection(window)->IsExecuting();
#else
  (void)window;
  return DM().cnn.IsExecuting();
#endif
}

// The bytes of the rows the console's result holds (unknown before rows were kept compactly).
qsizetype rowBytes(const Tfrm_SQL& console) {
#if __has_include("db/result_rows.h")
  return console.result()->rows().byteSize();
#else
  (void)console;
  return -1;
#endif
}

std::unique_ptr<Tfrm_Base> statisticsWindow(const QString& name) {
  std::unique_ptr<Tfrm_Base> window;
  if (name == "IP statistics")
    window = std::make_unique<Tfrm_IPStatistics>();
  else if (name == "domain statistics")
    window = std::make_unique<Tfrm_DomainStatistics>();
  else {
    auto global = std::make_unique<Tfrm_Globale>();
    global->findChild<QComboBox*>("cmbGroupBy")->setCurrentIndex(1);  // by day
    window = std::move(global);
  }
  return window;
}

// Opens the statistics window over every day and starts it.
std::unique_ptr<Tfrm_Base> startStatistics(TLoop& loop, const QString& name) {
  std::unique_ptr<Tfrm_Base> window = statisticsWindow(name);
  window->InitDateRange();
  loop.until([&] { return window->DateRangeRead(); });
  window->findChild<TDatePicker*>("dtpFrom")->setChecked(false);
  window->resize(1200, 800);
  window->show();
  window->findChild<QToolButton*>("btRun")->click();
  return window;
}

int measure(bool mysql, const QString& database, long long mysqlRows, const QString& statistics, bool copyOnly) {
  TDM dm;
  dm.SetSQLSyntax(mysql ? ssMySQL : ssSQLite);
#ifdef KVT_BENCH_MARIADB
  std::unique_ptr<kvt::testing::TMariaDbServer> server;
#endif
  if (mysql) {
#ifdef KVT_BENCH_MARIADB
    qputenv("TMPDIR", QCoreApplication::applicationDirPath().toLocal8Bit());
    server = std::make_unique<kvt::testing::TMariaDbServer>();
    server->Start();
    server->Admin(QStringLiteral("SET GLOBAL innodb_buffer_pool_size=2147483648"));
    dm.SetConnectionString(bench::WithLongWaits(server->FreshDatabase(QStringLiteral("kvt_bench"))));
    QTemporaryDir logs(QCoreApplication::applicationDirPath() + "/kvt-logs-XXXXXX");
    bench::FillMariaDbReportDatabase(dm.cnn, mysqlRows, logs.path());
    dm.cnn.Query(QStringLiteral("ANALYZE TABLE smtp"));
#else
    std::fprintf(stderr, "built without the MariaDB test server (tests off)\n");
    return 2;
#endif
  } else {
    dm.SetConnectionString(QStringLiteral("Provider=SQLite;Data Source=") + database);
  }
  const long long rows = dm.cnn.Query("SELECT COUNT(*) FROM smtp").rows.at(0).at(0).toLongLong();
  std::printf("%lld smtp rows in %s; the long statement: %s over every day\n", rows,
              mysql ? "MariaDB" : qPrintable(database), qPrintable(statistics));
  TLoop loop;
  // A message box (an error) is printed and closed, so the run never waits for a user.
  QTimer boxes;
  QObject::connect(&boxes, &QTimer::timeout, [] {
    if (QWidget* box = QApplication::activeModalWidget()) {
      std::printf("closed a box: %s\n", qPrintable(box->findChild<QLabel*>() ? box->findChild<QLabel*>()->text() : box->windowTitle()));
      box->close();
    }
  });
  boxes.start(100);

  // A second window beside the long statement.
  if (!copyOnly) {
    QElapsedTimer run;
    run.start();
    std::unique_ptr<Tfrm_Base> first = startStatistics(loop, statistics);
    loop.forMs(1000);
    loop.restart();
    // Opened as the main window opens a report window: made, its date range asked for, shown.
    QElapsedTimer opening;
    opening.start();
    std::unique_ptr<Tfrm_SMTPSearch> second;
    timedApp()->timed(QStringLiteral("opening the search window"), [&] {
      second = std::make_unique<Tfrm_SMTPSearch>();
      second->InitDateRange();
      second->resize(1200, 800);
      second->show();
    });
    loop.until([&] { return second->DateRangeRead(); });
    const qint64 openMs = opening.elapsed();
    QElapsedTimer search;
    search.start();
    timedApp()->timed(QStringLiteral("Run"), [&] { second->findChild<QToolButton*>("btRun")->click(); });
    loop.until([&] { return second->result()->rowCount() > 0 || !second->isRunning(); });
    const qint64 firstRowsMs = search.elapsed();
    const bool stillRunning = first->isRunning();
    // While the statistics run on; then the stall of showing their result (grid and chart).
    loop.until([&] { return !first->isRunning() || run.elapsed() > 8000; });
    const TBlock gapBeside = loop.takeLongestGap();
    const qint64 stallBeside = gapBeside.ms;
    const TBlock longestBeside = timedApp()->takeLongest();
    loop.until([&] { return !first->isRunning() && !busy(second.get()); });
    const qint64 statisticsMs = run.elapsed();
    std::printf("second window: opened in %lld ms, first rows of its search in %lld ms (the statistics %s),"
                " the statistics took %lld ms; longest GUI stall %lld ms beside the statement, %lld ms from then"
                " to the statistics' result shown\n",
                static_cast<long long>(openMs), static_cast<long long>(firstRowsMs),
                stillRunning ? "still running" : "had ended", static_cast<long long>(statisticsMs),
                static_cast<long long>(stallBeside), static_cast<long long>(loop.takeStall()));
    std::printf("  the longest stall beside the statement: %s\n", qPrintable(blockText(gapBeside)));
    std::printf("  longest single GUI block beside the statement: %s\n",
                qPrintable(blockText(longestBeside)));
    std::printf("  longest single GUI block until the result shown: %s\n",
                qPrintable(blockText(timedApp()->takeLongest())));
    // KVT_BENCH_SHOT=FILE.png keeps a picture of the search window as it ended.
    if (const QString shot = qEnvironmentVariable("KVT_BENCH_SHOT"); !shot.isEmpty()) second->grab().save(shot);
    HideProgress();
  }

  // Closing a window whose statement runs.
  if (!copyOnly) {
    std::unique_ptr<Tfrm_Base> window = startStatistics(loop, statistics);
    loop.forMs(1000);
    loop.takeStall();
    const bool running = window->isRunning();
    QElapsedTimer closing;
    closing.start();
    window->close();
    window.reset();
    const qint64 closeMs = closing.elapsed();
    loop.noteStall(closeMs);
    loop.forMs(200);
    std::printf("closing a window with a running statement (%s): %lld ms; longest GUI stall %lld ms\n",
                running ? "running" : "NOT running", static_cast<long long>(closeMs),
                static_cast<long long>(loop.takeStall()));
    HideProgress();
  }
  loop.until([&] { return !dm.cnn.IsExecuting(); });

  // Cancel.
  if (!copyOnly) {
    std::unique_ptr<Tfrm_Base> window = startStatistics(loop, statistics);
    loop.forMs(1000);
    const bool running = window->isRunning();
    QElapsedTimer cancel;
    cancel.start();
    window->findChild<QToolButton*>("btCancel")->click();
    loop.until([&] { return !busy(window.get()); });
    std::printf("Cancel (%s): the statement's connection idle after %lld ms\n", running ? "running" : "NOT running",
                static_cast<long long>(cancel.elapsed()));
  }

  // Copying 1,000,000 rows from the console.
  {
    const long peakBefore = bench::PeakRssKiB();
    auto console = std::make_unique<Tfrm_SQL>();
    console->resize(1200, 800);
    console->show();
    // Every column but the stored log (a million logs are gigabytes whatever holds them); the
    // first million keys rather than a LIMIT, which the MySQL pages of the tree before could not
    // take.
    console->SetSQLText(QStringLiteral(
        "SELECT lg_AI,lg_Server,lg_ThreadID,lg_FromIP,lg_Date,lg_Time,lg_MessageID,lg_Duration,lg_FromAccount,"
        "lg_FromDomain,lg_ToAccount,lg_ToDomain,lg_Size,lg_Helo,lg_ClientSession,lg_AUTH,lg_TLS,lg_LogRows,lg_Error "
        "FROM smtp WHERE lg_AI<=1000000"));
    console->btExecuteClick();
    loop.until([&] { return !console->isRunning(); });
    loop.takeStall();
    QElapsedTimer copying;
    copying.start();
    console->popGrdCopyToClipboardClick();
    loop.until([&] { return !console->isCopying(); });
    const qint64 copyMs = copying.elapsed();
    const long peakCopy = bench::PeakRssKiB();
    // The lines as another program pasting them receives them (the text's bytes).
    const QByteArray pasted = QApplication::clipboard()->mimeData()->data(QStringLiteral("text/plain"));
    std::printf("copying %lld rows: %lld ms, peak memory %ld MB (before %ld MB); longest GUI stall %lld ms;"
                " %lld MB of text, the rows held %lld MB\n",
                static_cast<long long>(pasted.count('\n')), static_cast<long long>(copyMs), peakCopy / 1024,
                peakBefore / 1024, static_cast<long long>(loop.takeStall()),
                static_cast<long long>(pasted.size() >> 20), static_cast<long long>(rowBytes(*console) >> 20));
    QApplication::clipboard()->clear();
  }

  // Quitting with statements running: a console with a statement that never ends and the
  // statistics window, in one main window.
  if (!copyOnly) {
    auto main = std::make_unique<QWidget>();
    auto* console = new Tfrm_SQL(main.get());
    // MariaDB stops a recursion after 1,000 rounds unless told otherwise.
    console->SetSQLText(
        QString::fromLatin1(mysql ? "SET STATEMENT max_recursive_iterations=4000000000 FOR " : "") +
        QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c) SELECT COUNT(*) FROM c"));
    console->btExecuteClick();
    std::unique_ptr<Tfrm_Base> statistics2 = startStatistics(loop, statistics);
    statistics2->setParent(main.get());
    loop.forMs(1000);
    const bool running = console->isRunning() && statistics2->isRunning();
    statistics2.release();
    QElapsedTimer quitting;
    quitting.start();
#ifdef KVT_WINDOW_CONNECTIONS
    const bool closed = CloseApplicationWindows(std::move(main), std::chrono::seconds(60));
#else
    main.reset();
    dm.cnn.WaitUntilIdle();
    const bool closed = true;
#endif
    std::printf("quitting with two statements running (%s): windows gone and connections %s after %lld ms\n",
                running ? "running" : "NOT running", closed ? "closed" : "NOT closed",
                static_cast<long long>(quitting.elapsed()));
    HideProgress();
  }
  dm.cnn.Close();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // An option in place of the database (--help) gets the usage, not a new database of that name.
  if (argc < 2 || (argv[1][0] == '-' && std::strcmp(argv[1], "--mysql") != 0)) {
    std::fprintf(stderr, "usage: windows_bench DATABASE [--window NAME] [--copy-only]\n"
                         "       windows_bench --mysql [--rows N] [--window NAME]\n");
    return 2;
  }
  const bool mysql = std::strcmp(argv[1], "--mysql") == 0;
  const QString database = QString::fromLocal8Bit(argv[1]);
  long long mysqlRows = 1000000;
  QString statistics = QStringLiteral("global by day");
  bool copyOnly = false;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--copy-only") == 0) copyOnly = true;
    else if (std::strcmp(argv[i], "--rows") == 0 && i + 1 < argc) mysqlRows = std::atoll(argv[++i]);
    else if (std::strcmp(argv[i], "--window") == 0 && i + 1 < argc) statistics = QString::fromLocal8Bit(argv[++i]);
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  QTemporaryDir home;
  qputenv("KVT_HOME", home.filePath("data").toLocal8Bit());
  qputenv("XDG_CONFIG_HOME", home.filePath("config").toLocal8Bit());
  TTimedApplication app(argc, argv);
  QApplication::setStyle(new TApplicationStyle);  // as KVT's main
  TLogFile::Configure("windows_bench", home.path().toStdString() + "/");
  try {
    return measure(mysql, database, mysqlRows, statistics, copyOnly);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}
