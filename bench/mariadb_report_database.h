#pragma once

// The report benchmarks' large smtp table on MariaDB, filled the way bench/make-report-db fills
// SQLite: one generated day of all four logs imported with stored logs (so the rows have their
// real width), then its smtp rows copied to earlier days with INSERT ... SELECT, doubling the days
// each round. Main thread only.

#include <QDate>
#include <QElapsedTimer>
#include <QString>
#include <algorithm>
#include <cstdio>
#include <memory>

#include "bench/log_generator.h"
#include "core/log_analyzer_factory.h"
#include "db/connection.h"
#include "db/row_sink_factory.h"
#include "db/table_statements.h"

namespace kvt::bench {

// connectionString (MySQL) with the longest wait the connections allow: the copies and the
// statistics over millions of rows run longer than the default bound on a network read.
inline QString WithLongWaits(QString connectionString) {
  return connectionString.replace(QStringLiteral("Provider=MSDASQL.1;"), QStringLiteral("Provider=MSDASQL.1;Timeout=86400;"));
}

// Creates the log tables on cnn (an empty MySQL database), imports a day generated into
// logFolder and copies its smtp rows until about rows rows are stored; returns the imported day
// (yesterday).
inline QDate FillMariaDbReportDatabase(Connection& cnn, long long rows, const QString& logFolder) {
  const QDate day = QDate::currentDate().addDays(-1);
  const TDay logDay = EncodeDate(day.year(), day.month(), day.day());
  QElapsedTimer clock;
  clock.start();
  const std::int64_t lines = 200000;
  TGeneratorOptions options;
  options.seed = 11;
  CreateLogTables(cnn);
  for (const TGeneratedFile& file : GenerateDay(logFolder.toStdString() + "/", logDay,
                                                TDayLogSizes{lines, lines / 4, lines / 10, lines / 40}, options)) {
    std::unique_ptr<TRowSink> sink = MakeRowSink(cnn);
    std::unique_ptr<TLogAnalyzer> analyzer = MakeLogAnalyzer(TLogType(file.logType), *sink);
    analyzer->ServerName = "main";
    analyzer->SaveDetails = true;
    analyzer->LogDate = logDay;
    LockLogTable(cnn, TLogType(file.logType));
    analyzer->Analyze(file.path);
    UnlockLogTables(cnn);
  }
  const QString columns =
      cnn.Query("SELECT GROUP_CONCAT(COLUMN_NAME ORDER BY ORDINAL_POSITION) FROM information_schema.COLUMNS "
                "WHERE TABLE_SCHEMA=DATABASE() AND TABLE_NAME='smtp' AND COLUMN_NAME<>'lg_AI'")
          .rows.at(0)
          .at(0)
          .toString();
  const long long perDay = cnn.Query("SELECT COUNT(*) FROM smtp").rows.at(0).at(0).toLongLong();
  std::printf("one day: %lld smtp rows (%.1f s)\n", perDay, clock.elapsed() / 1000.0);
  long long days = 1;
  while (perDay * days < rows) {
    const long long copy = std::min(days, (rows - perDay * days + perDay - 1) / perDay);
    QString selected = columns;
    selected.replace("lg_Date", QString("DATE_SUB(lg_Date, INTERVAL %1 DAY)").arg(days));
    // The latest `copy` days again, `days` days earlier.
    cnn.Execute(QString("INSERT INTO smtp (%1) SELECT %2 FROM smtp WHERE lg_Date>DATE_SUB('%3', INTERVAL %4 DAY)")
                    .arg(columns, selected, day.toString(Qt::ISODate))
                    .arg(copy));
    days += copy;
    std::printf("%lld days, %lld smtp rows (%.1f s)\n", days, perDay * days, clock.elapsed() / 1000.0);
    std::fflush(stdout);
  }
  return day;
}

}  // namespace kvt::bench
