// How the query console behaves on a large SQLite database: the first rows of
// "select * from smtp" and the process's peak memory, the longest GUI stall while the grid is
// scrolled to the end of a large result chunk by chunk, and how soon Cancel frees the connection
// during a statement that never ends. Optionally saves pictures of the console (--shots DIR).
//
//   console_bench DATABASE [--scroll ROWS] [--shots DIR]
//   (bench/make-report-db builds a database of many rows quickly)
#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <cstdio>
#include <cstring>

#include "app/console/saved_sql_dialog.h"
#include "app/console/sql_history.h"
#include "app/console/sql_window.h"
#include "app/shell/data_module.h"
#include "bench/gui_bench_support.h"
#include "bench/peak_memory.h"
#include "core/log_file.h"
#include "reports/chunked_result_model.h"

using namespace kvt;

namespace {

// Runs the editor's text; milliseconds to the first rows.
double run(Tfrm_SQL& window, const QString& text) {
  window.memSQL->setText(text);
  QElapsedTimer timer;
  timer.start();
  window.btExecuteClick();
  bench::WaitFor([&] { return !window.isRunning(); });
  return timer.nsecsElapsed() / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  // An option in place of the database (--help) gets the usage, not a new database of that name.
  if (argc < 2 || (argv[1][0] == '-' && std::strcmp(argv[1], "--mysql") != 0)) {
    std::fprintf(stderr, "usage: console_bench DATABASE [--scroll ROWS] [--shots DIR]\n");
    return 2;
  }
  const QString database = QString::fromLocal8Bit(argv[1]);
  QString shots;
  int scrollRows = 1000000;
  for (int i = 2; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--shots") == 0) shots = QString::fromLocal8Bit(argv[i + 1]);
    if (std::strcmp(argv[i], "--scroll") == 0) scrollRows = std::atoi(argv[i + 1]);
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir home;
  qputenv("KVT_HOME", home.filePath("data").toLocal8Bit());
  qputenv("XDG_CONFIG_HOME", home.filePath("config").toLocal8Bit());
  QApplication app(argc, argv);
  QApplication::setApplicationDisplayName("Orlix Log Analyzer");
  TLogFile::Configure("console_bench", home.path().toStdString() + "/");
  if (!shots.isEmpty()) QDir().mkpath(shots);

  TDM dataModule;
  dataModule.SetConnectionString("Provider=SQLite;Data Source=" + database);
  {
    TSQLHistoryItem& daily = SavedQueries().AddQuery({"select lg_Date, count(*) as Mails", "from smtp", "group by lg_Date"});
    daily.Name = "Mails per day";
    daily.SQLSyntax = ssSQLite;
    TSQLHistoryItem& viruses = SavedQueries().AddQuery({"select av_VirusName, count(*) from antivirus group by 1"});
    viruses.Name = "Viruses";
    viruses.SQLSyntax = ssSQLite;
  }

  Tfrm_SQL window;
  window.setAttribute(Qt::WA_DeleteOnClose, false);
  window.resize(1400, 860);
  window.show();
  const long long total = dataModule.cnn.Query("SELECT max(lg_AI) FROM smtp").rows.at(0).at(0).toLongLong();
  std::printf("database %s, smtp rows up to key %lld\n", qPrintable(database), total);

  const long before = bench::PeakRssKiB();
  const double first = run(window, "select * from smtp");
  std::printf("select * from smtp: first %d rows after %.1f ms; peak memory %ld MiB (%ld MiB before)\n",
              window.result()->rowCount(), first, bench::PeakRssKiB() / 1024, before / 1024);
  bench::SaveShot(&window, shots, "console_all");

  // Scrolling to the end: the longest time the GUI thread did not get back to its event loop.
  run(window, QStringLiteral("select lg_AI, lg_Date, lg_Time, lg_FromDomain, lg_ToDomain, lg_Size from smtp limit %1")
                  .arg(scrollRows));
  QElapsedTimer clock;
  clock.start();
  qint64 last = clock.nsecsElapsed();
  qint64 worst = 0;
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, [&] {
    const qint64 now = clock.nsecsElapsed();
    worst = std::max(worst, now - last);
    last = now;
    window.grd->scrollToBottom();
  });
  tick.start(1);
  QElapsedTimer scrollTime;
  scrollTime.start();
  bench::WaitFor([&] { return window.result()->atEnd() && !window.result()->canFetchMore(); });
  tick.stop();
  std::printf("scrolled to row %d in %.1f s; longest GUI stall %.1f ms; peak memory %ld MiB\n",
              window.result()->rowCount(), scrollTime.elapsed() / 1000.0, worst / 1e6, bench::PeakRssKiB() / 1024);

  // Cancel during a statement that never ends; then the connection answers again.
  window.memSQL->setText("with recursive c(x) as (select 1 union all select x + 1 from c) select count(*) from c");
  window.btExecuteClick();
  QTimer::singleShot(500, [] {});
  bench::WaitFor([] { return false; }, 500);
  QElapsedTimer cancel;
  cancel.start();
  window.btCancel->click();
  const double free = run(window, "select 1");
  std::printf("Cancel: the next statement answered %.1f ms after the click (its own run %.1f ms)\n",
              cancel.nsecsElapsed() / 1e6, free);

  if (!shots.isEmpty()) {
    run(window, "select lg_MessageID, lg_Date, lg_Time, lg_FromAccount, lg_FromDomain, lg_ToDomain, lg_Size, lg_Log\n"
                "from smtp\nwhere lg_FromDomain <> ':[Domain:example.com]' -- the sender's domain\n"
                "and lg_Size > :[Size:1000:INTEGER]\norder by lg_Size desc");
    window.grd->setCurrentIndex(window.result()->index(2, 0));
    bench::SaveShot(&window, shots, "console_log");
    Tfrm_SavedSQL dialog(Tfrm_SavedSQL::mdSave, window.SQLLines(), ssSQLite, &window);
    dialog.show();
    bench::SaveShot(&dialog, shots, "saved_sql");
  }
  return 0;
}
