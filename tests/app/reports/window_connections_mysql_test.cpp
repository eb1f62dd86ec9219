// Windows beside each other's statements on MariaDB (the cases: window_concurrency_cases.h):
// each window opens its own connection off the GUI thread, and Cancel sends KILL QUERY for that
// connection's own thread id through a control connection.
#include "app/shell/data_module.h"
#include "tests/app/reports/window_concurrency_cases.h"
#include "tests/support/fixture_day.h"
#include "tests/support/mariadb_server.h"

namespace kvt {
namespace {

const testing::TWindowStatements kMariaDbStatements{
    // The server stops a recursion after 1,000 rounds unless told otherwise.
    QStringLiteral("SET STATEMENT max_recursive_iterations=4000000000 FOR "
                   "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c) SELECT COUNT(*) FROM c"),
    // A KILL QUERY that hit it would end the sleep early with 1.
    QStringLiteral("SELECT 42 + SLEEP(2)"), 42};

class WindowConnectionsMariaDbConcurrency : public testing::TMariaDbTest {
 protected:
  void SetUp() override {
    testing::TMariaDbTest::SetUp();
    if (IsSkipped()) return;
    OpenUserSettings()->clear();
    dataModule = std::make_unique<TDM>();
    dataModule->SetSQLSyntax(ssMySQL);
    dataModule->SetConnectionString(connectionString);
    testing::ImportFixtureDay(dataModule->cnn, true);
  }
  void TearDown() override {
    dataModule.reset();
    testing::TMariaDbTest::TearDown();
  }

  std::unique_ptr<TDM> dataModule;
};

TEST_F(WindowConnectionsMariaDbConcurrency, ALongStatementLeavesAnotherWindowFree) {
  testing::ALongStatementLeavesAnotherWindowFree(kMariaDbStatements);
}

TEST_F(WindowConnectionsMariaDbConcurrency, CancelInOneWindowLeavesTheOtherWhole) {
  testing::CancelInOneWindowLeavesTheOtherWhole(kMariaDbStatements);
}

TEST_F(WindowConnectionsMariaDbConcurrency, ClosingAWindowNeverWaitsForItsStatement) {
  testing::ClosingAWindowNeverWaitsForItsStatement(kMariaDbStatements);
}

TEST_F(WindowConnectionsMariaDbConcurrency, QuittingStopsEveryStatement) {
  testing::QuittingStopsEveryStatement(kMariaDbStatements);
}

// A KILL QUERY for a statement that has just ended leaves the connection's next one alone.
TEST_F(WindowConnectionsMariaDbConcurrency, AKillAfterTheEndHitsNoLaterStatement) {
  std::shared_ptr<Connection> window = NewSharedConnection();
  window->Open(connectionString, ssMySQL);
  const quint64 token = Connection::NewStatementToken();
  std::atomic<bool> inside{false};
  std::atomic<bool> leave{false};
  window->Post(
      [&] {
        inside = true;
        while (!leave) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      },
      token);
  ASSERT_TRUE(testing::WaitInLoop([&] { return inside.load(); }));
  window->Interrupt(token);  // the job runs no statement: the KILL finds the session idle
  leave = true;
  EXPECT_EQ(window->Query("SELECT 42 + SLEEP(1)").rows.at(0).at(0).toLongLong(), 42);
}

}  // namespace
}  // namespace kvt
