// Windows beside each other's statements on SQLite (the cases: window_concurrency_cases.h).
#include "tests/app/reports/report_test_environment.h"
#include "tests/app/reports/window_concurrency_cases.h"

namespace kvt {
namespace {

// The first statement has no stop condition and runs until it is cancelled. The second stops at
// x<3000000, so its single COUNT(*) value is 3000000, which the shared cases compare with the
// third member.
const testing::TWindowStatements kSQLiteStatements{
    QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c) SELECT COUNT(*) FROM c"),
    QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c WHERE x<3000000) SELECT COUNT(*) FROM c"),
    3000000};

// The fixture keeps a report environment alive for the whole of each test; the last test counts
// tables through it.
class WindowConnectionsConcurrency : public ::testing::Test {
 protected:
  testing::TReportEnvironment env;
};

TEST_F(WindowConnectionsConcurrency, ALongStatementLeavesAnotherWindowFree) {
  testing::ALongStatementLeavesAnotherWindowFree(kSQLiteStatements);
}

TEST_F(WindowConnectionsConcurrency, CancelInOneWindowLeavesTheOtherWhole) {
  testing::CancelInOneWindowLeavesTheOtherWhole(kSQLiteStatements);
}

TEST_F(WindowConnectionsConcurrency, ClosingAWindowNeverWaitsForItsStatement) {
  testing::ClosingAWindowNeverWaitsForItsStatement(kSQLiteStatements);
}

TEST_F(WindowConnectionsConcurrency, QuittingStopsEveryStatement) {
  testing::QuittingStopsEveryStatement(kSQLiteStatements);
}

// A report window reads through a read-only connection; the console's own may write.
TEST_F(WindowConnectionsConcurrency, ReportWindowsReadOnlyTheConsoleWrites) {
  // The window is never shown or run: constructing it is enough for WindowConnection to report its
  // connection.
  Tfrm_SMTPSearch search;
  EXPECT_TRUE(WindowConnection(&search)->IsReadOnly());
  std::unique_ptr<Tfrm_SQL> console = testing::StartConsole(QStringLiteral("CREATE TABLE probe(x)"));
  // Waiting until the console is idle ensures that the CREATE TABLE has finished before the table
  // is counted through env.
  ASSERT_TRUE(testing::WaitInLoop([&] { return !console->isRunning(); }));
  EXPECT_FALSE(WindowConnection(console.get())->IsReadOnly());
  EXPECT_EQ(env.count("SELECT COUNT(*) FROM sqlite_master WHERE name='probe'"), 1);
}

}  // namespace
}  // namespace kvt
