// How fast the statistics windows answer on a large database, next to the engine's own client
// running the same statement in the same run: time to result, the longest stall of the window's
// event loop while it waited, and how soon Cancel takes effect.
//
//   statistics_bench DATABASE [--only NAME]    SQLite (bench/make-report-db builds one), next to
//                                              the sqlite3 shell (with the connection's pragmas)
//   statistics_bench --mysql [--rows N] [--only NAME]
//                                              a private MariaDB server (socket only, its data in
//                                              a folder beside this program, removed at the end)
//                                              filled like make-report-db (default 10,000,000
//                                              rows), next to the mariadb client
//   statistics_bench --mysql --socket PATH [--only NAME]
//                                              the database kvt_bench of a server an earlier run
//                                              filled and summarized (its fill left as it is)
//   --only NAME runs one window, for example --only "IP statistics" (several: separated by ",").
//   --shots DIR saves a picture of each window with its result.
//   --raw yes   the windows read the log rows: the summaries' mark is taken away for the run (and
//               put back at its end), as on a database never summarized.
// The windows answer from the summary tables when the database has them (a MariaDB database is
// summarized after its fill; the time is printed); the shell runs the statement the window ran.
#include <sys/resource.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

#include "app/reports/date_picker.h"
#include "app/reports/domain_statistics_window.h"
#include "app/reports/duration_window.h"
#include "app/reports/global_window.h"
#include "app/reports/ip_statistics_window.h"
#include "app/reports/progress_window.h"
#include "app/reports/summary_router.h"
#include "app/reports/tuning_window.h"
#include "app/reports/user_statistics_window.h"
#include "app/shell/data_module.h"
#include "bench/gui_bench_support.h"
#include "bench/mariadb_report_database.h"
#include "core/log_file.h"
#include "db/sql_dialect.h"
#include "db/summary_tables.h"
#include "reports/chunked_result_model.h"
#ifdef KVT_BENCH_MARIADB
#include "tests/support/mariadb_server.h"
#endif

using namespace kvt;

namespace {

struct TTiming {
  qint64 resultMs = -1;
  qint64 longestStallMs = 0;
};

// What a process (or its finished children) used: CPU seconds and bytes read from and written to
// the disk (the page cache not counted).
struct TUsage {
  double cpuSeconds = 0;
  double systemSeconds = 0;
  double readMB = 0;
  double writtenMB = 0;
  long pageFaults = 0;  // minor: pages the process was given or given again
};

TUsage usage(int who) {
  rusage r{};
  getrusage(who, &r);
  return {double(r.ru_utime.tv_sec + r.ru_stime.tv_sec) + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6,
          double(r.ru_stime.tv_sec) + r.ru_stime.tv_usec / 1e6, r.ru_inblock * 512.0 / 1e6,
          r.ru_oublock * 512.0 / 1e6, r.ru_minflt};
}

TUsage operator-(const TUsage& a, const TUsage& b) {
  return {a.cpuSeconds - b.cpuSeconds, a.systemSeconds - b.systemSeconds, a.readMB - b.readMB,
          a.writtenMB - b.writtenMB, a.pageFaults - b.pageFaults};
}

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
  const TSummaryRouter* router = window.findChild<TSummaryRouter*>();
  while ((router && router->Checking()) || window.isRunning() || !window.result()->isOpen()) {
    QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    timing.longestStallMs = std::max(timing.longestStallMs, gap.restart());
    if (clock.elapsed() > 1800000) break;
  }
  timing.resultMs = clock.elapsed();
  return timing;
}

// The engine's own client: program and the arguments before the statement.
struct TShell {
  QString program;
  QStringList arguments;
};

// Milliseconds the engine's client needs for the statement (its output discarded).
qint64 shellMs(const TShell& client, const QString& statement) {
  QProcess shell;
  shell.setStandardOutputFile(QProcess::nullDevice());
  QElapsedTimer clock;
  clock.start();
  shell.start(client.program, client.arguments + QStringList{statement});
  shell.waitForFinished(1800000);
  return shell.exitStatus() == QProcess::NormalExit && shell.exitCode() == 0 ? clock.elapsed() : -1;
}

// Milliseconds from Cancel to the window being idle again, a second after the start.
qint64 cancelMs(Tfrm_Base& window) {
  window.findChild<QToolButton*>("btRun")->click();
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < 1000) QApplication::processEvents(QEventLoop::AllEvents, 10);
  if (!window.isRunning()) {  // finished before Cancel
    bench::WaitFor([&] { return !window.isRunning(); });
    return -1;
  }
  clock.restart();
  window.findChild<QToolButton*>("btCancel")->click();
  while (window.isRunning()) QApplication::processEvents(QEventLoop::AllEvents, 5);
  HideProgress();
  return clock.elapsed();
}

// Runs the windows (all, or the one named only) on the database or on a private MariaDB server
// with mysqlRows rows and prints the table. Throws on a failed statement.
int measure(bool mysql, QString database, long long mysqlRows, const QString& only, const QString& shots, bool raw,
            const QString& socket) {
  TDM dm;
  dm.SetSQLSyntax(mysql ? ssMySQL : ssSQLite);
  // The shell runs with the connection's own settings (helper threads for sorting among them), so
  // the ratio shows what the window adds, not what a setting saves.
  TShell shell{QStringLiteral("sqlite3"), {}};
  for (const QString& statement : AfterConnectStatements(ssSQLite, 60)) shell.arguments << "-cmd" << statement;
  shell.arguments << database;
#ifdef KVT_BENCH_MARIADB
  std::unique_ptr<kvt::testing::TMariaDbServer> server;
  std::unique_ptr<QTemporaryDir> logs;
#endif
  if (mysql && !socket.isEmpty()) {
    // A server an earlier run filled (kept running, for example, by stopping that run): its
    // database kvt_bench as it is.
    dm.SetConnectionString(bench::WithLongWaits(
        QStringLiteral("Provider=MSDASQL.1;Extended Properties=\"Driver={MySQL ODBC 3.51 Driver};Socket=%1;"
                       "Database=kvt_bench;UID=root;PWD=\"")
            .arg(socket)));
    database = QStringLiteral("MariaDB kvt_bench");
    shell = {QStringLiteral("mariadb"), {"--socket=" + socket, "-uroot", "kvt_bench", "-e"}};
  } else if (mysql) {
#ifdef KVT_BENCH_MARIADB
    // The server's data, its temporary tables and the generated day go beside this program, not
    // to /tmp: the table takes gigabytes.
    qputenv("TMPDIR", QCoreApplication::applicationDirPath().toLocal8Bit());
    server = std::make_unique<kvt::testing::TMariaDbServer>();
    server->Start();
    std::printf("MariaDB server in %s\n", qPrintable(QFileInfo(server->SocketPath()).path()));
    // A buffer pool and redo log for a table of gigabytes (the server starts with 128 MB and 96 MB).
    server->Admin(QStringLiteral("SET GLOBAL innodb_buffer_pool_size=4294967296"));
    server->Admin(QStringLiteral("SET GLOBAL innodb_log_file_size=1073741824"));
    dm.SetConnectionString(bench::WithLongWaits(server->FreshDatabase(QStringLiteral("kvt_bench"))));
    logs = std::make_unique<QTemporaryDir>(QCoreApplication::applicationDirPath() + "/kvt-logs-XXXXXX");
    QElapsedTimer fill;
    fill.start();
    bench::FillMariaDbReportDatabase(dm.cnn, mysqlRows, logs->path());
    logs.reset();
    const qint64 filled = fill.elapsed();
    dm.cnn.Query(QStringLiteral("ANALYZE TABLE smtp"));
    std::printf("filled in %.1f s, ANALYZE TABLE in %.1f s\n", filled / 1000.0, (fill.elapsed() - filled) / 1000.0);
    std::fflush(stdout);
    // The summaries of every row, as "kvtreport summarize" builds them.
    fill.restart();
    try {
      dm.cnn.Query(SummaryMarkSql());
    } catch (const std::exception&) {
      for (const QString& sql : CreateSummaryTablesStatements(ssMySQL)) dm.cnn.Execute(sql);
      for (const QString& sql : CreateSummaryTriggersStatements(ssMySQL)) dm.cnn.Execute(sql);
    }
    for (const QString& sql : RebuildSummaryStatements(ssMySQL, std::nullopt, std::nullopt)) dm.cnn.Execute(sql);
    for (const QString& sql : RebuildMarkStatements(ssMySQL)) dm.cnn.Execute(sql);
    std::printf("summarized in %.1f s\n", fill.elapsed() / 1000.0);
    database = QStringLiteral("MariaDB kvt_bench");
    shell = {QStringLiteral("mariadb"), {"--socket=" + server->SocketPath(), "-uroot", "kvt_bench", "-e"}};
#else
    std::fprintf(stderr, "built without the MariaDB test server (tests off)\n");
    return 2;
#endif
  } else {
    dm.SetConnectionString(QStringLiteral("Provider=SQLite;Data Source=") + database);
  }
  const long long rows = dm.cnn.Query("SELECT COUNT(*) FROM smtp").rows.at(0).at(0).toLongLong();
  std::printf("%lld smtp rows in %s\n", rows, qPrintable(database));
  // --raw: no mark for the run, so every window reads the log rows; the mark comes back at the end.
  QVariant mark;
  if (raw) {
    try {
      const TQueryResult marks = dm.cnn.Query(SummaryMarkSql());
      if (!marks.rows.empty()) mark = marks.rows.front().value(0);
      dm.cnn.Execute(QStringLiteral("DELETE FROM smtp_sum_mark"));
    } catch (const std::exception&) {
      // No summary tables: the rows answer anyway.
    }
  }
  const auto restoreMark = [&] {
    if (mark.isValid()) dm.cnn.Execute(QStringLiteral("INSERT INTO smtp_sum_mark(sm_LastAI) VALUES(%1)").arg(mark.toLongLong()));
  };
  std::printf("windows answer from %s\n", raw ? "the log rows (--raw)" : "the summaries where they hold the range");
  shellMs(shell, "SELECT COUNT(*) FROM smtp WHERE lg_Size>=0");  // warm the caches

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
      {"global by week", [] {
         auto* w = new Tfrm_Globale;
         w->findChild<QComboBox*>("cmbGroupBy")->setCurrentIndex(2);
         return w;
       }},
      {"global by month", [] {
         auto* w = new Tfrm_Globale;
         w->findChild<QComboBox*>("cmbGroupBy")->setCurrentIndex(3);
         return w;
       }},
      {"tuning", [] { return new Tfrm_Tuning; }},
      {"duration", [] { return new Tfrm_Duration; }},
      {"domain statistics", [] { return new Tfrm_DomainStatistics; }},
      {"user statistics", [] { return new Tfrm_UserStatistics; }},
      {"IP statistics", [] { return new Tfrm_IPStatistics; }},
  };
  // "open ms": creating the window and its date range, on the GUI thread (the window does not
  // answer meanwhile).
  std::printf("%-20s %10s %10s %7s %10s %10s %10s\n", "window", "window ms", "shell ms", "ratio", "stall ms",
              "cancel ms", "open ms");
  for (const TCase& c : cases) {
    if (!only.isEmpty() && !only.split(QLatin1Char(',')).contains(QLatin1String(c.name), Qt::CaseInsensitive)) continue;
    QElapsedTimer opening;
    opening.start();
    std::unique_ptr<Tfrm_Base> window(c.create());
    window->InitDateRange();
    bench::WaitFor([&] { return window->DateRangeRead(); });
    const qint64 openMs = opening.elapsed();
    // The user statistics read their domain lists off the GUI thread after opening; the run takes
    // the first domain, so it waits for them (with the event loop running).
    qint64 domainListsMs = -1;
    if (auto* user = dynamic_cast<Tfrm_UserStatistics*>(window.get())) {
      bench::WaitFor([user] { return !user->domainsLoading(); }, 7200000);  // minutes on MySQL
      domainListsMs = opening.elapsed() - openMs;
    }
    // Every day of the table.
    window->findChild<TDatePicker*>("dtpFrom")->setChecked(false);
    window->resize(1400, 860);
    window->show();
    const qint64 cancel = cancelMs(*window);
    const TUsage self = usage(RUSAGE_SELF), gui = usage(RUSAGE_THREAD), children = usage(RUSAGE_CHILDREN);
    const TTiming timing = runWindow(*window);
    const TUsage selfUsed = usage(RUSAGE_SELF) - self, guiUsed = usage(RUSAGE_THREAD) - gui;
    bench::SaveShot(window.get(), shots, QByteArray(c.name).replace(' ', '_').constData());
    const qint64 client = shellMs(shell, window->result()->statement());
    const TUsage shellUsed = usage(RUSAGE_CHILDREN) - children;
    std::printf("%-20s %10lld %10lld %7.2f %10lld %10lld %10lld\n", c.name, static_cast<long long>(timing.resultMs),
                static_cast<long long>(client), client > 0 ? double(timing.resultMs) / double(client) : 0.0,
                static_cast<long long>(timing.longestStallMs), static_cast<long long>(cancel),
                static_cast<long long>(openMs));
    if (domainListsMs >= 0) std::printf("  its two domain lists arrived %lld ms after opening\n", static_cast<long long>(domainListsMs));
    // One window: where its time went next to the shell's (the MariaDB client's figures leave the
    // server's out).
    if (!only.isEmpty())
      for (const auto& [who, used] :
           {std::pair{"window", selfUsed}, std::pair{"  GUI thread", guiUsed}, std::pair{"shell", shellUsed}})
        std::printf("  %-12s %7.1f s CPU (%.1f s system) %7.0f MB read %7.0f MB written %9ld page faults\n", who,
                    used.cpuSeconds, used.systemSeconds, used.readMB, used.writtenMB, used.pageFaults);
    if (const auto* note = window->findChild<QLabel*>("stbSummaries"); note && !note->text().isEmpty())
      std::printf("  %s\n", qPrintable(note->text()));
    std::fflush(stdout);
  }
  // kvtreport on the same database: each statistics report over every day, output discarded.
  const QString kvtreport = QCoreApplication::applicationDirPath() + "/../tools/kvtreport/kvtreport";
  if (only.isEmpty() && QFileInfo::exists(kvtreport)) {
    const QString busiest =
        dm.cnn.Query("SELECT lg_ToDomain FROM smtp WHERE lg_AI<100000 AND lg_ClientSession='N' AND lg_ToDomain<>'' "
                     "GROUP BY lg_ToDomain ORDER BY COUNT(*) DESC")
            .rows.at(0)
            .at(0)
            .toString();
    const QStringList reports[] = {{"global", "--group-by", "day"},  {"global", "--group-by", "week"},
                                   {"global", "--group-by", "month"}, {"global", "--group-by", "hour"},
                                   {"tuning", "--from", "1900-01-01"}, {"duration"},
                                   {"domains"},                        {"users", "--domain", busiest},
                                   {"ips"}};
    std::printf("%-28s %10s\n", "kvtreport", "ms");
    for (const QStringList& report : reports) {
      QStringList arguments = report;
      arguments << "--dsn" << dm.cnn.ConnectionString() << "--syntax" << (mysql ? "MySQL" : "SQLite");
      if (raw) arguments << "--raw";
      QProcess process;
      process.setStandardOutputFile(QProcess::nullDevice());
      QElapsedTimer clock;
      clock.start();
      process.start(kvtreport, arguments);
      process.waitForFinished(1800000);
      const QString note = QString::fromUtf8(process.readAllStandardError()).trimmed();
      std::printf("%-28s %10lld%s\n", qPrintable(report.join(' ').left(28)),
                  process.exitCode() == 0 ? static_cast<long long>(clock.elapsed()) : -1LL,
                  note.isEmpty() ? "" : qPrintable("  " + note.left(100)));
      std::fflush(stdout);
    }
  }
  restoreMark();
  dm.cnn.Close();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // An option in place of the database (--help) gets the usage, not a new database of that name.
  if (argc < 2 || (argv[1][0] == '-' && std::strcmp(argv[1], "--mysql") != 0)) {
    std::fprintf(stderr,
                 "usage: statistics_bench DATABASE [--only NAME] [--shots DIR] [--raw yes]\n"
                 "       statistics_bench --mysql [--rows N] [--only NAME] [--shots DIR] [--raw yes]\n"
                 "       statistics_bench --mysql --socket PATH [--only NAME] [--shots DIR] [--raw yes]\n");
    return 2;
  }
  const bool mysql = std::strcmp(argv[1], "--mysql") == 0;
  QString database = QString::fromLocal8Bit(argv[1]);
  long long mysqlRows = 10000000;
  QString only, shots, socket;
  bool raw = false;
  for (int i = 2; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--rows") == 0) mysqlRows = std::atoll(argv[i + 1]);
    if (std::strcmp(argv[i], "--only") == 0) only = QString::fromLocal8Bit(argv[i + 1]);
    if (std::strcmp(argv[i], "--shots") == 0) shots = QString::fromLocal8Bit(argv[i + 1]);
    if (std::strcmp(argv[i], "--raw") == 0) raw = std::strcmp(argv[i + 1], "no") != 0;
    if (std::strcmp(argv[i], "--socket") == 0) socket = QString::fromLocal8Bit(argv[i + 1]);
  }
  if (!shots.isEmpty()) QDir().mkpath(shots);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Settings and program files of this run only.
  QTemporaryDir home;
  qputenv("KVT_HOME", home.filePath("data").toLocal8Bit());
  qputenv("XDG_CONFIG_HOME", home.filePath("config").toLocal8Bit());
  QApplication app(argc, argv);
  TLogFile::Configure("statistics_bench", home.path().toStdString() + "/");
  try {
    return measure(mysql, database, mysqlRows, only, shots, raw, socket);
  } catch (const std::exception& e) {
    // The server and its folder go with the unwinding.
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}
