// How responsive the import window stays while the calendar imports a big day: generates a day
// of SMTP log, imports it into SQLite from Tfrm_Import exactly as the calendar's popup does, and
// measures the longest stall of the GUI event loop (the largest gap between two ticks of a 5 ms
// timer) next to the import time.
//
//   gui_import_bench [LINES] [--details]       default 1000000 lines, details off
#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <cstring>

#include "app/import/configuration_depot.h"
#include "app/shell/data_module.h"
#include "app/import/import_window.h"
#include "bench/log_generator.h"
#include "core/log_file.h"
#include "db/table_statements.h"

using namespace kvt;

int main(int argc, char** argv) {
  long long lines = 1000000;
  bool details = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--details") == 0)
      details = true;
    else
      lines = std::atoll(argv[i]);
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir home;
  qputenv("KVT_HOME", home.filePath("data").toLocal8Bit());
  qputenv("XDG_CONFIG_HOME", home.filePath("config").toLocal8Bit());
  QApplication app(argc, argv);
  TLogFile::Configure("gui_import_bench", home.path().toStdString() + "/");

  const TDay day = EncodeDate(2007, 1, 31);
  TGeneratorOptions options;
  options.seed = 42;
  options.malformedRate = 0;  // no row errors, so no error list pops up at the end
  const std::string logs = home.filePath("logs").toStdString() + "/";
  GenerateDay(logs, day, TDayLogSizes{lines, 0, 0, 0}, options);

  CurrentSQLSyntax = ssSQLite;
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
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    const qint64 now = clock.elapsed();
    if (lastTick >= 0 && now - lastTick > longestStall) {
      longestStall = now - lastTick;
      longestStallAt = lastTick;
    }
    lastTick = now;
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) box->accept();
  });

  double seconds = 0;
  QTimer::singleShot(0, [&] {
    clock.start();
    ticker.start(5);
    window.ImportDay(kTableMaskSMTP, QDate(2007, 1, 31));
    seconds = clock.elapsed() / 1000.0;
    ticker.stop();
    app.quit();
  });
  app.exec();

  const long long rows = dataModule.cnn.Query("SELECT Count(*) FROM smtp").rows.at(0).value(0).toLongLong();
  std::printf(
      "lines=%lld details=%s rows=%lld import_seconds=%.2f lines_per_s=%.0f longest_gui_stall_ms=%lld "
      "stall_started_at_ms=%lld\n",
      lines, details ? "on" : "off", rows, seconds, lines / seconds, longestStall, longestStallAt);
  return rows > 0 ? 0 : 1;
}
