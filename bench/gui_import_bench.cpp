// How responsive the import window stays while the calendar imports a big day: generates a day
// of SMTP log, imports it into SQLite from Tfrm_Import exactly as the calendar's popup does, and
// measures the longest stall of the GUI event loop (the largest gap between two ticks of a 5 ms
// timer, up to the end of the refresh that follows the import) next to the import time.
// end_stall_ms is the gap around the end of the import itself.
//
//   gui_import_bench [LINES] [--details]       default 1000000 lines, details off
//   gui_import_bench --idle SECONDS            the same meter on an idle event loop: the stalls
//                                              the machine itself causes (a busy machine's floor)
#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/import/configuration_depot.h"
#include "app/import/import_window.h"
#include "app/shell/data_module.h"
#include "bench/log_generator.h"
#include "core/log_file.h"
#include "db/table_statements.h"

using namespace kvt;

int main(int argc, char** argv) {
  long long lines = 1000000;
  bool details = false;
  double idleSeconds = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--details") == 0)
      details = true;
    else if (std::strcmp(argv[i], "--idle") == 0 && i + 1 < argc)
      idleSeconds = std::atof(argv[++i]);
    else
      lines = std::atoll(argv[i]);
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir home;
  qputenv("KVT_HOME", home.filePath("data").toLocal8Bit());
  qputenv("XDG_CONFIG_HOME", home.filePath("config").toLocal8Bit());
  QApplication app(argc, argv);
  TLogFile::Configure("gui_import_bench", home.path().toStdString() + "/");

  if (idleSeconds > 0) {
    QElapsedTimer clock;
    qint64 lastTick = -1;
    qint64 longestStall = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
      const qint64 now = clock.elapsed();
      if (lastTick >= 0) longestStall = std::max(longestStall, now - lastTick);
      lastTick = now;
    });
    clock.start();
    ticker.start(5);
    QTimer::singleShot(int(idleSeconds * 1000), &app, &QApplication::quit);
    app.exec();
    std::printf("idle_seconds=%.1f longest_gui_stall_ms=%lld\n", idleSeconds, longestStall);
    return 0;
  }

  const TDay day = EncodeDate(2007, 1, 31);
  TGeneratorOptions options;
  options.seed = 42;
  options.malformedRate = 0;  // no row errors, so no error list pops up at the end
  const std::string logs = home.filePath("logs").toStdString() + "/";
  GenerateDay(logs, day, TDayLogSizes{lines, 0, 0, 0}, options);

  TDM dataModule;
  dataModule.SetConnectionString("Provider=SQLite;Data Source=" + home.filePath("kvt.db"));
  CreateLogTables(dataModule.cnn);
  TConfigurationDepot depot;
  depot.Item(0).Name = "main";
  depot.Item(0).BaseLogDir = QString::fromStdString(logs);
  depot.Item(0).ImportLogDetails = details;
  depot.Write(TConfigurationDepot::DefaultFileName());

  Tfrm_Import window;
  window.resize(1200, 800);
  window.show();

  // The stall meter, and a hand for any message box the import may end with.
  QElapsedTimer clock;
  qint64 lastTick = -1;
  qint64 longestStall = 0;
  qint64 longestStallAt = 0;
  const auto tick = [&] {
    const qint64 now = clock.elapsed();
    if (lastTick >= 0 && now - lastTick > longestStall) {
      longestStall = now - lastTick;
      longestStallAt = lastTick;
    }
    lastTick = now;
  };
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    tick();
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) box->accept();
  });

  double seconds = 0;
  qint64 importEndedAt = 0;
  qint64 refreshStall = 0;
  QTimer::singleShot(0, [&] {
    clock.start();
    ticker.start(5);
    window.ImportDay(kTableMaskSMTP, QDate(2007, 1, 31));
    // What ImportDay did on this thread after its last tick, and then the refresh of the
    // calendar and the counts that follows the import, until its answers have arrived.
    importEndedAt = lastTick;
    tick();
    refreshStall = clock.elapsed() - importEndedAt;
    QEventLoop refresh;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      if (!window.RefreshPending()) refresh.quit();
    });
    poll.start(1);
    refresh.exec();
    tick();
    seconds = clock.elapsed() / 1000.0;
    ticker.stop();
    app.quit();
  });
  app.exec();

  const long long rows = dataModule.cnn.Query("SELECT Count(*) FROM smtp").rows.at(0).value(0).toLongLong();
  std::printf(
      "lines=%lld details=%s rows=%lld import_seconds=%.2f lines_per_s=%.0f longest_gui_stall_ms=%lld "
      "stall_started_at_ms=%lld end_stall_ms=%lld\n",
      lines, details ? "on" : "off", rows, seconds, lines / seconds, longestStall, longestStallAt,
      refreshStall);
  return rows > 0 ? 0 : 1;
}
