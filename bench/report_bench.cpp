// How fast the SMTP search answers on a large SQLite database: the first rows without filters and
// with a one-day filter, the message detail of one message, and the count and totals next to the
// sqlite3 shell running the same aggregate statement; with the process's peak memory. Optionally
// saves pictures of the report windows (--shots DIR) for a look at their layout.
//
//   report_bench DATABASE [--day yyyy-mm-dd] [--shots DIR]
//   (bench/make-report-db builds a database of many days quickly)
//   report_bench --mysql [--rows N]    the same on a private MariaDB server, filled with one
//                                      generated day copied to earlier days (default 1,000,000 rows)
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <cstdio>
#include <cstring>

#include "app/reports/date_picker.h"
#include "app/reports/groups_dialog.h"
#include "app/reports/list_window.h"
#include "app/reports/message_detail_window.h"
#include "app/reports/pop3_search_window.h"
#include "app/reports/smtp_search_window.h"
#include "app/shell/data_module.h"
#include "bench/gui_bench_support.h"
#include "bench/mariadb_report_database.h"
#include "bench/peak_memory.h"
#include "core/log_file.h"
#include "reports/chunked_result_model.h"
#include "reports/report_query.h"
#ifdef KVT_BENCH_MARIADB
#include "tests/support/mariadb_server.h"
#endif

using namespace kvt;

namespace {

struct TRun {
  double firstRowsMs = 0;
  double totalsMs = 0;
  long long rows = 0;
};

TRun runSearch(Tfrm_SMTPSearch& window) {
  TRun run;
  QElapsedTimer timer;
  timer.start();
  window.findChild<QToolButton*>("btRun")->click();
  bench::WaitFor([&] { return window.result()->isOpen() || !window.isRunning(); });
  run.firstRowsMs = timer.nsecsElapsed() / 1e6;
  bench::WaitFor([&] { return window.totalsKnown; });
  run.totalsMs = timer.nsecsElapsed() / 1e6;
  run.rows = window.FoundRows;
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  // An option in place of the database (--help) gets the usage, not a new database of that name.
  if (argc < 2 || (argv[1][0] == '-' && std::strcmp(argv[1], "--mysql") != 0)) {
    std::fprintf(stderr, "usage: report_bench DATABASE [--day yyyy-mm-dd] [--shots DIR]\n");
    return 2;
  }
  const bool mysql = std::strcmp(argv[1], "--mysql") == 0;
  QString database = QString::fromLocal8Bit(argv[1]);
  QDate day;
  QString shots;
  long long mysqlRows = 1000000;
  for (int i = 2; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--day") == 0) day = QDate::fromString(argv[i + 1], Qt::ISODate);
    if (std::strcmp(argv[i], "--shots") == 0) shots = QString::fromLocal8Bit(argv[i + 1]);
    if (std::strcmp(argv[i], "--rows") == 0) mysqlRows = std::atoll(argv[i + 1]);
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir home;
  qputenv("KVT_HOME", home.filePath("data").toLocal8Bit());
  qputenv("XDG_CONFIG_HOME", home.filePath("config").toLocal8Bit());
  QApplication app(argc, argv);
  QApplication::setApplicationDisplayName("Orlix Log Analyzer");
  TLogFile::Configure("report_bench", home.path().toStdString() + "/");
  if (!shots.isEmpty()) QDir().mkpath(shots);

  // The engine's own shell runs the same aggregate for comparison.
  QString shellProgram = "sqlite3";
  QStringList shellArguments{database};
#ifdef KVT_BENCH_MARIADB
  std::unique_ptr<kvt::testing::TMariaDbServer> server;
#endif
  TDM dataModule;
  dataModule.SetSQLSyntax(mysql ? ssMySQL : ssSQLite);
  if (mysql) {
#ifdef KVT_BENCH_MARIADB
    server = std::make_unique<kvt::testing::TMariaDbServer>();
    server->Start();
    dataModule.SetConnectionString(bench::WithLongWaits(server->FreshDatabase("kvt_bench")));
    day = bench::FillMariaDbReportDatabase(dataModule.cnn, mysqlRows, home.filePath("logs"));
    database = "MariaDB kvt_bench";
    shellProgram = "mariadb";
    shellArguments = {"--socket=" + server->SocketPath(), "-uroot", "kvt_bench", "-e"};
#else
    std::fprintf(stderr, "built without the MariaDB test server (tests off)\n");
    return 2;
#endif
  } else {
    dataModule.SetConnectionString("Provider=SQLite;Data Source=" + database);
  }
  const long long total = dataModule.cnn.Query("SELECT max(lg_AI) FROM smtp").rows.at(0).at(0).toLongLong();
  std::printf("database %s, smtp rows up to key %lld\n", qPrintable(database), total);

  // One untimed pass over the table, so every figure below meets the same (warm) page cache.
  QProcess warmUp;
  warmUp.start(shellProgram, shellArguments + QStringList{"SELECT COUNT(*),SUM(lg_Size/1024) FROM smtp"});
  warmUp.waitForFinished(-1);

  Tfrm_SMTPSearch window;
  window.InitDateRange();
  bench::WaitFor([&] { return window.DateRangeRead(); });
  window.resize(1400, 860);
  window.show();
  auto* from = window.findChild<TDatePicker*>("dtpFrom");
  auto* to = window.findChild<TDatePicker*>("dtpTo");
  if (!day.isValid()) day = to->date();

  from->setChecked(false);
  to->setChecked(false);
  const TRun all = runSearch(window);
  const QString aggregate = window.Query().AggregateStatement();
  bench::SaveShot(&window, shots, "smtp_search_all");
  window.result()->close();  // what the first run held is freed before the next

  from->setChecked(true);
  to->setChecked(true);
  from->setDate(day);
  to->setDate(day);
  const TRun oneDay = runSearch(window);
  if (window.result()->rowCount() > 3) {
    auto* grid = window.findChild<QAbstractItemView*>("grd");
    grid->setCurrentIndex(window.result()->index(3, window.result()->columnIndex("MailFrom")));
  }
  bench::SaveShot(&window, shots, "smtp_search_day");

  const QString id =
      dataModule.cnn
          .Query("SELECT lg_MessageID FROM smtp WHERE lg_AI>=(SELECT max(lg_AI)/2 FROM smtp) AND lg_MessageID<>'' "
                 "AND lg_ClientSession='N' LIMIT 1")
          .rows.at(0)
          .at(0)
          .toString();
  QElapsedTimer detailTimer;
  detailTimer.start();
  double detailMs = 0;
  {
    Tfrm_MessageDetail detail(&window);
    detail.Load(id);
    bench::WaitFor([&] { return detail.Loaded(); });
    detailMs = detailTimer.nsecsElapsed() / 1e6;
    detail.show();
    bench::SaveShot(&detail, shots, "message_detail");
  }

  QElapsedTimer shellTimer;
  shellTimer.start();
  QProcess shell;
  shell.start(shellProgram, shellArguments + QStringList{aggregate});
  shell.waitForFinished(-1);
  const double shellMs = shellTimer.nsecsElapsed() / 1e6;
  QElapsedTimer ownTimer;
  ownTimer.start();
  dataModule.cnn.Query(aggregate);
  const double ownMs = ownTimer.nsecsElapsed() / 1e6;

  // The no-filter search again, after the shells' passes over the same table.
  from->setChecked(false);
  to->setChecked(false);
  const TRun again = runSearch(window);

  if (!shots.isEmpty()) {
    Tfrm_POP3Search pop3;
    pop3.InitDateRange();
    bench::WaitFor([&] { return pop3.DateRangeRead(); });
    pop3.resize(1400, 860);
    pop3.show();
    pop3.findChild<QToolButton*>("btRun")->click();
    bench::WaitFor([&] { return pop3.totalsKnown; });
    bench::SaveShot(&pop3, shots, "pop3_search");
    GroupList() = {std::make_shared<TGroup>(TGroup{"Sales", {"joe@example.com", "example.org", "ann@"}}),
                   std::make_shared<TGroup>(TGroup{"Staff", {"hr@northwind.cz"}})};
    Tfrm_Groups groups;
    groups.show();
    bench::SaveShot(&groups, shots, "groups");
    QStringList ips;
    for (const QVariantList& row : DM().cnn.Query(TReportQuery(DM().cnn.Syntax(), "lg", "smtp").IPListStatement()).rows)
      ips << row.value(0).toString();
    Tfrm_List list(ips);
    list.show();
    bench::SaveShot(&list, shots, "ip_list");
  }

  std::printf("%-44s %10s\n", "measure", "ms");
  std::printf("%-44s %10.1f   (%lld rows found)\n", "SMTP search, no filter: first rows", all.firstRowsMs, all.rows);
  std::printf("%-44s %10.1f\n", "SMTP search, no filter: count and totals", all.totalsMs);
  std::printf("%-44s %10.1f   (%lld rows found)\n", "SMTP search, one day: first rows", oneDay.firstRowsMs, oneDay.rows);
  std::printf("%-44s %10.1f\n", "SMTP search, one day: count and totals", oneDay.totalsMs);
  std::printf("%-44s %10.1f\n", "message detail load", detailMs);
  std::printf("%-44s %10.1f\n", "aggregate, no filter, engine's shell", shellMs);
  std::printf("%-44s %10.1f   (ratio %.2f)\n", "aggregate, no filter, KVT connection", ownMs, ownMs / shellMs);
  std::printf("%-44s %10.1f   (ratio %.2f)\n", "count and totals in the window after Run", all.totalsMs,
              all.totalsMs / shellMs);
  std::printf("%-44s %10.1f   (ratio %.2f)\n", "the same again, after the shells", again.totalsMs,
              again.totalsMs / shellMs);
  std::printf("%-44s %10ld KiB\n", "peak memory (VmHWM)", bench::PeakRssKiB());
  return 0;
}
