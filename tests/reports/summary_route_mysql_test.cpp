// The statistics answered from the summary tables equal those from the log rows on MariaDB.
#include <gtest/gtest.h>

#include "db/summary_months.h"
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
  const std::vector<TDay> sealed = {EncodeDate(2007, 1, 1), EncodeDate(2007, 2, 1)};
  EXPECT_EQ(TSummaryMonths(*connection).Sealed(), sealed);
  EXPECT_GT(testing::ExpectEveryCaseTheSame(*connection), 50);

  // A deletion outside KVT (the triggers mark the day): the rows answer, and say so.
  TKeyStatisticsQuery query(ssMySQL, TKeyStatisticsQuery::TKey::Domain);
  query.base.fromChecked = false;
  ASSERT_TRUE(RouteOn(*connection, query, query.Statement(), SummaryStatement(query)).fromSummaries);
  connection->Execute("DELETE FROM smtp WHERE lg_Date='2007-01-31' AND lg_Error='OK'");
  // The day from the rows, the others from the summaries.
  const TStatisticsRoute route = RouteOn(*connection, query, query.Statement(), SummaryStatement(query));
  EXPECT_TRUE(route.fromSummaries);
  EXPECT_TRUE(route.statusText.startsWith("Summaries not used for 2007-01-31 ")) << route.statusText.toStdString();
  EXPECT_TRUE(route.statement.contains("smtp_raw")) << route.statement.toStdString();
  const TStatisticsRoute list = ChooseDomainListRoute(ssMySQL, TKeyStatisticsQuery::TDirection::Sent,
                                                     SummaryStateOn(*connection, DomainListCheck(ssMySQL)));
  EXPECT_TRUE(list.statement.contains("smtp_raw")) << list.statement.toStdString();
  testing::ExpectEveryCaseTheSame(*connection, false);
  // A writer of a day's summaries unseals its month (the trigger on the hour rows).
  connection->Execute("UPDATE smtp_sum_hour SET sm_Size=sm_Size+1 WHERE sm_Date='2007-02-04'");
  EXPECT_EQ(TSummaryMonths(*connection).Sealed(), std::vector<TDay>{sealed.front()});
  testing::Summarize(*connection);
  EXPECT_TRUE(RouteOn(*connection, query, query.Statement(), SummaryStatement(query)).fromSummaries);
  EXPECT_EQ(TSummaryMonths(*connection).Sealed(), sealed);
  EXPECT_GT(testing::ExpectEveryCaseTheSame(*connection), 50);
  testing::ExpectTheMonthBeingFilledReadFromItsRollup(*connection);
}

}  // namespace
}  // namespace kvt
