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
  for (const testing::TOutsideChange& change : testing::OutsideChanges(ssMySQL))
    if (change.name == GetParam())
      return testing::ExpectTheChangeSeen(*connection, QString::fromStdString(dir.file("logs")), change);
  FAIL() << "no change " << GetParam();
}

std::vector<std::string> ChangeNames() {
  std::vector<std::string> names;
  for (const testing::TOutsideChange& change : testing::OutsideChanges(ssMySQL)) names.push_back(change.name);
  return names;
}

INSTANTIATE_TEST_SUITE_P(Changes, SummaryRouteOutsideChangesMariaDb, ::testing::ValuesIn(ChangeNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string name;
                           for (const char c : info.param) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return name + "_" + std::to_string(info.index);
                         });

}  // namespace
}  // namespace kvt
