// A MariaDB date column also holds dates with a zero month or day ("2007-01-00"), and with
// ALLOW_INVALID_DATES days past a month's end ("2007-02-30"): neither is a QDate, yet the raw
// statements count their rows. Every statistics report answers as its raw statement after such a
// row is stored outside KVT, and again after the summaries are rebuilt (as for the zero date).
#include <gtest/gtest.h>

#include "db/summary_rebuild.h"
#include "tests/reports/summary_route_outside_changes.h"
#include "tests/support/mariadb_server.h"
#include "tests/support/temp_dir.h"

namespace kvt {
namespace {

class SummaryRouteZeroInDateMariaDb : public testing::TMariaDbTest,
                                      public ::testing::WithParamInterface<const char*> {};

TEST_P(SummaryRouteZeroInDateMariaDb, EveryReportAnswersAsTheRows) {
  testing::TTempDir dir;
  Connection& db = *connection;
  testing::FillOutsideChangeDatabase(db, QString::fromStdString(dir.file("logs")));
  const auto busiest = [&](const char* column, const char* also) {
    return db
        .Query(QString("SELECT %1 FROM smtp WHERE %1<>'' AND %2<>'' GROUP BY %1 ORDER BY COUNT(*) DESC,%1")
                   .arg(column, also))
        .rows.at(0)
        .at(0)
        .toString();
  };
  const std::vector<testing::TRouteCase> cases =
      testing::RouteCases(busiest("lg_ToDomain", "lg_ToAccount"), busiest("lg_FromDomain", "lg_FromAccount"),
                          busiest("lg_FromIP", "lg_FromIP"));
  db.Execute("SET SESSION sql_mode=CONCAT(@@SESSION.sql_mode,',ALLOW_INVALID_DATES')");
  testing::RunChange(
      db, {QStringLiteral("UPDATE smtp SET lg_Date='%1' WHERE lg_AI={min}").arg(QLatin1String(GetParam()))});
  {
    SCOPED_TRACE("right after the change");
    testing::ExpectEveryRouteAsRaw(db, cases);
  }
  SCOPED_TRACE("after summarize");
  EXPECT_NO_THROW(TSummaryRebuild(db, std::nullopt, std::nullopt).Run());
  testing::ExpectEveryRouteAsRaw(db, cases);
}

INSTANTIATE_TEST_SUITE_P(Days, SummaryRouteZeroInDateMariaDb,
                         ::testing::Values("0000-00-00", "2007-01-00", "2007-00-00", "2007-02-30"));

}  // namespace
}  // namespace kvt
