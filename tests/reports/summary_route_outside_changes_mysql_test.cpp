// Every statistics report on MariaDB answers as its raw statement after any change of the smtp
// table made outside KVT (TRUNCATE included), and the writers that follow never fail because of it.
#include <gtest/gtest.h>

#include "tests/reports/summary_route_outside_changes.h"
#include "tests/support/mariadb_server.h"
#include "tests/support/temp_dir.h"

namespace kvt {
namespace {

class SummaryRouteOutsideChangesMariaDb : public testing::TMariaDbTest,
                                          public ::testing::WithParamInterface<std::string> {};

TEST_P(SummaryRouteOutsideChangesMariaDb, EveryReportAnswersAsTheRows) {
  testing::TTempDir dir;
  testing::FillOutsideChangeDatabase(*connection, QString::fromStdString(dir.file("logs")));
  testing::ExpectTheChangeSeen(*connection, QString::fromStdString(dir.file("logs")), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Changes, SummaryRouteOutsideChangesMariaDb,
                         ::testing::ValuesIn(testing::OutsideChangeNames(ssMySQL)), testing::OutsideChangeTestName);

}  // namespace
}  // namespace kvt
