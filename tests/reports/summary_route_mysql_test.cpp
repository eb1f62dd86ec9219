// The statistics answered from the summary tables equal those from the log rows on MariaDB.
#include <gtest/gtest.h>

#include "reports/summary_route.h"
#include "tests/reports/summary_route_cases.h"
#include "tests/support/mariadb_server.h"
#include "tests/support/temp_dir.h"

namespace kvt {
namespace {

class SummaryRouteMariaDb : public testing::TMariaDbTest {};

TEST_F(SummaryRouteMariaDb, EveryStatisticsGivesTheSameAnswerFromRowsAndSummaries) {
  testing::TTempDir dir;
  testing::FillRouteDatabase(*connection, QString::fromStdString(dir.file("logs")));
  testing::ExpectEveryCaseTheSame(*connection);

  // A deletion outside KVT (the triggers mark the day): the rows answer, and say so.
  TKeyStatisticsQuery query(ssMySQL, TKeyStatisticsQuery::TKey::Domain);
  query.base.fromChecked = false;
  ASSERT_TRUE(RouteOn(*connection, query, query.Statement(), SummaryStatement(query)).fromSummaries);
  connection->Execute("DELETE FROM smtp WHERE lg_Date='2007-01-31' AND lg_Error='OK'");
  const TStatisticsRoute route = RouteOn(*connection, query, query.Statement(), SummaryStatement(query));
  EXPECT_FALSE(route.fromSummaries);
  EXPECT_TRUE(route.statusText.startsWith("Summaries not used for 2007-01-31 ")) << route.statusText.toStdString();
  testing::Summarize(*connection);
  EXPECT_TRUE(RouteOn(*connection, query, query.Statement(), SummaryStatement(query)).fromSummaries);
  testing::ExpectEveryCaseTheSame(*connection);
}

}  // namespace
}  // namespace kvt
