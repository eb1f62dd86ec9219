/*
 * Checks that every report in the shipped data/reports.xml works on MariaDB. The same fixture day
 * is imported into MariaDB and into a new SQLite file, both pages are built from the same
 * definitions, and the pages are split into reports with PageReports. Each MariaDB report must end
 * normally, show rows, and match its SQLite counterpart line for line.
 */
#include <gtest/gtest.h>

#include <QString>

#include "db/connection.h"
#include "db/table_statements.h"
#include "importer/report_builder.h"
#include "importer/report_definition.h"
#include "tests/importer/report_page.h"
#include "tests/support/fixture_day.h"
#include "tests/support/mariadb_server.h"
#include "tests/support/temp_dir.h"

namespace kvt {
namespace {

using testing::PageReports;
using testing::TPageReport;

QStringList BuildPage(Connection& connection, const TReportDefinitions& definitions) {
  // The lookup answers "host-" plus the address, without DNS, so reverse-hostname fields are
  // identical on both databases.
  TReportBuilder builder(connection, [](const std::string& address) {
    return THostNameLookupResult{"host-" + address, {}};
  });
  return builder.Build(definitions, kTableMaskAll, testing::FixtureDay());
}

class StatsReportMySqlTest : public testing::TMariaDbTest {};

// Every report shipped in data/reports.xml runs on MariaDB over the imported fixture day, finds
// rows, and shows exactly what its SQLite text shows over the same logs.
TEST_F(StatsReportMySqlTest, EveryShippedReportRunsAndMatchesSQLite) {
  const TReportDefinitions definitions =
      LoadReportDefinitions(QStringLiteral(KVT_SOURCE_DIR "/data/reports.xml"));
  testing::ImportFixtureDay(*connection, false);
  const QStringList page = BuildPage(*connection, definitions);

  testing::TTempDir dir;
  Connection sqlite;
  sqlite.Open(QString::fromStdString("Provider=SQLite;Data Source=" + dir.file("kvt.db")), ssSQLite);
  testing::ImportFixtureDay(sqlite, false);
  const QStringList sqlitePage = BuildPage(sqlite, definitions);

  const std::vector<TPageReport> reports = PageReports(page);
  const std::vector<TPageReport> sqliteReports = PageReports(sqlitePage);
  std::size_t expectedReports = 0;
  // The expected count is the sum of all section sizes: every definition must appear once on the
  // page.
  for (const auto& section : definitions.sections) expectedReports += section.size();
  ASSERT_EQ(reports.size(), expectedReports) << page.join("\n").toStdString();
  ASSERT_EQ(sqliteReports.size(), expectedReports);
  for (std::size_t i = 0; i < reports.size(); ++i) {
    SCOPED_TRACE(reports[i].title.toStdString());
    EXPECT_TRUE(reports[i].EndedNormally()) << reports[i].lines.join("\n").toStdString();
    EXPECT_GT(reports[i].DataRows(), 0) << reports[i].lines.join("\n").toStdString();
    EXPECT_EQ(reports[i].lines, sqliteReports[i].lines);
  }
}

}  // namespace
}  // namespace kvt
