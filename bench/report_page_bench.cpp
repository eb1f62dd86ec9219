// What the nightly report's page costs at its bound: a report of 50 columns of the widest kind
// (WIDTH 1000) over 10,000 rows, which unbounded would write a page of 500 MB, built on SQLite as
// kvtimp builds it. Prints the page's size, the time and the process's peak memory.
//
//   report_page_bench [ROWS]

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <fstream>
#include <string>

#include "bench/peak_memory.h"
#include "db/connection.h"
#include "importer/report_builder.h"
#include "importer/stats_report.h"

using namespace kvt;

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const long rows = argc > 1 ? std::atol(argv[1]) : 10000;
  QTemporaryDir dir;
  const std::string folder = dir.path().toStdString() + "/";
  qputenv("KVT_DEFAULTS_DIR", dir.path().toLocal8Bit());

  std::string fields;
  std::string columns;
  for (int i = 0; i < 50; ++i) {
    fields += "<FIELD CAPTION=\"C\" WIDTH=\"1000\"/>";
    columns += i == 0 ? "i" : ", i";
  }
  std::ofstream(folder + "reports.xml")
      << "<Reports><SMTPReports><R TITLE=\"Wide\">" << fields
      << "<SQL SYNTAXES=\"SQLITE\" EXPRESSION=\"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM "
         "n "
         "WHERE i &lt; "
      << rows << ") SELECT " << columns << " FROM n\"/></R></SMTPReports></Reports>";

  Connection connection;
  connection.Open(QString::fromStdString("Provider=SQLite;Data Source=" + folder + "kvt.db"), ssSQLite);
  TReportSettings settings;
  settings.logTypes = 1;
  const long before = bench::PeakRssKiB();
  QElapsedTimer timer;
  timer.start();
  BuildAndSendReport(settings, connection, folder,
                     [](const std::string&) { return THostNameLookupResult{}; });
  const double seconds = double(timer.nsecsElapsed()) / 1e9;
  const qint64 size = QFileInfo(QString::fromStdString(ReportFileName(folder, LocalToday()))).size();
  std::printf("rows asked: %ld x 50 columns of 1000; page %.1f MB (bound %lld MB) in %.2f s\n", rows,
              double(size) / (1 << 20), static_cast<long long>(kMaxReportPageChars >> 20), seconds);
  std::printf("peak memory: %.0f MB (%.0f MB before the report)\n", double(bench::PeakRssKiB()) / 1024.0,
              double(before) / 1024.0);
  return 0;
}
