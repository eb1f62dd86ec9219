// Every statistics report on SQLite answers as its raw statement after any change of the smtp
// table made outside KVT, and the writers that follow never fail because of it.
#include <gtest/gtest.h>

#include <QFile>

#include "tests/reports/summary_route_outside_changes.h"
#include "tests/support/temp_dir.h"

namespace kvt {
namespace {

class SummaryRouteOutsideChangesSQLite : public ::testing::TestWithParam<std::string> {
 protected:
  // The filled database once, copied for each change.
  static void SetUpTestSuite() {
    filled = new testing::TTempDir;
    Connection db;
    db.Open(QString::fromStdString("Provider=SQLite;Data Source=" + filled->file("kvt.db")), ssSQLite);
    testing::FillOutsideChangeDatabase(db, QString::fromStdString(filled->file("logs")));
    db.Execute("PRAGMA wal_checkpoint(TRUNCATE)");
  }
  static void TearDownTestSuite() {
    delete filled;
    filled = nullptr;
  }
  inline static testing::TTempDir* filled = nullptr;
};

TEST_P(SummaryRouteOutsideChangesSQLite, EveryReportAnswersAsTheRows) {
  testing::TTempDir dir;
  ASSERT_TRUE(QFile::copy(QString::fromStdString(filled->file("kvt.db")), QString::fromStdString(dir.file("kvt.db"))));
  Connection db;
  db.Open(QString::fromStdString("Provider=SQLite;Data Source=" + dir.file("kvt.db")), ssSQLite);
  testing::ExpectTheChangeSeen(db, QString::fromStdString(dir.file("logs")), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Changes, SummaryRouteOutsideChangesSQLite,
                         ::testing::ValuesIn(testing::OutsideChangeNames(ssSQLite)), testing::OutsideChangeTestName);

}  // namespace
}  // namespace kvt
