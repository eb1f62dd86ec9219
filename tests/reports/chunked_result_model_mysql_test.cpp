// The chunked result on MariaDB: the cursor streams on a connection of its own, so the shared
// connection stays usable between chunks, and cancel kills the running statement.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <string>

#include "reports/chunked_result_model.h"
#include "tests/support/fixture_day.h"
#include "tests/support/mariadb_server.h"

namespace kvt {
namespace {

bool waitFor(const std::function<bool()>& cond, int timeoutMs = 20000) {
  QElapsedTimer timer;
  timer.start();
  while (!cond() && timer.elapsed() < timeoutMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return cond();
}

class ChunkedResultModelMariaDb : public testing::TMariaDbTest {};

TEST_F(ChunkedResultModelMariaDb, TheSharedConnectionAnswersWhileACursorIsOpen) {
  testing::ImportFixtureDay(*connection, true);
  const long long all = connection->Query("SELECT COUNT(*) FROM smtp").rows.at(0).at(0).toLongLong();
  TChunkedResultModel model(*connection);
  model.setChunkSize(5);
  model.open("SELECT lg_AI, lg_log FROM smtp ORDER BY lg_AI");
  ASSERT_TRUE(waitFor([&] { return model.isOpen(); }));
  EXPECT_EQ(model.rowCount(), 5);
  EXPECT_FALSE(model.atEnd());
  EXPECT_EQ(connection->Query("SELECT COUNT(*) FROM smtp").rows.at(0).at(0).toLongLong(), all);
  while (!model.atEnd()) {
    model.fetchMore();
    ASSERT_TRUE(waitFor([&] { return !model.isRunning(); }));
  }
  EXPECT_EQ(model.rowCount(), all);
}

TEST_F(ChunkedResultModelMariaDb, CancelKillsTheRunningStatement) {
  QElapsedTimer timer;
  timer.start();
  {
    TChunkedResultModel model(*connection);
    QSignalSpy opened(&model, &TChunkedResultModel::opened);
    model.open("SELECT SLEEP(20)");
    QElapsedTimer started;
    started.start();
    waitFor([&] { return started.elapsed() > 500; }, 1000);
    ASSERT_TRUE(model.isRunning());
    model.cancel();
    EXPECT_FALSE(model.isRunning());
    EXPECT_EQ(opened.count(), 0);
  }  // the model waits for its cursor to end
  EXPECT_LT(timer.elapsed(), 10000);
  EXPECT_EQ(connection->Query("SELECT 1").rows.size(), 1u);
}

// Pages are read only of a query without a LIMIT of its own; anything else runs once, whole.
TEST_F(ChunkedResultModelMariaDb, StatementsThatCannotBePagedRunOnce) {
  connection->Execute("CREATE TABLE t(x INT)");
  const struct {
    const char* sql;
    int rows;
  } cases[] = {
      {"INSERT INTO t VALUES (1),(2),(3),(4),(5)", 0},
      {"SELECT x FROM t ORDER BY x LIMIT 3", 3},
      {"SELECT x FROM t ORDER BY x LIMIT 1, 3;", 3},
      {"SELECT x FROM t ORDER BY x;  ", 5},
      {"SELECT x FROM t ORDER BY x -- every row", 5},
      {"SHOW TABLES", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql);
    TChunkedResultModel model(*connection);
    model.setChunkSize(2);
    QString error;
    QObject::connect(&model, &TChunkedResultModel::failed, [&error](const QString& text) { error = text; });
    model.open(c.sql);
    ASSERT_TRUE(waitFor([&] { return model.isOpen() || !error.isEmpty(); }));
    while (error.isEmpty() && !model.atEnd()) {
      model.fetchMore();
      ASSERT_TRUE(waitFor([&] { return !model.isRunning(); }));
    }
    EXPECT_EQ(error, "");
    EXPECT_EQ(model.rowCount(), c.rows);
  }
  EXPECT_EQ(connection->Query("SELECT COUNT(*) FROM t").rows.at(0).at(0).toLongLong(), 5);
}


// Every kind of value the MySQL driver gives comes out of the model's compact rows as the
// connection gives it: integers of each width and sign, doubles, decimals (read as text), texts
// beyond Latin-1, days, times, date-times, blobs, and their NULLs.
TEST_F(ChunkedResultModelMariaDb, ValuesReadInChunksAreTheConnectionsOwn) {
  connection->Execute(
      "CREATE TABLE kinds(i INT, u INT UNSIGNED, b BIGINT, ub BIGINT UNSIGNED, s SMALLINT, d DOUBLE,"
      " m DECIMAL(12,4), t VARCHAR(40) CHARACTER SET utf8mb4, c CHAR(1), dt DATE, tm TIME, ts DATETIME,"
      " bl BLOB, tx TEXT CHARACTER SET utf8mb4)");
  connection->Execute(
      "INSERT INTO kinds VALUES"
      " (-2147483648, 4294967295, -9223372036854775808, 18446744073709551615, -3, 2.5, 4392.6700,"
      "  'Zürich – 日本 😀', 'Y', '2007-01-31', '23:59:58', '2007-01-31 12:34:56', x'00ff41', ''),"
      " (0, 0, 1000001, 0, 0, -0.125, 0, '', '', '1000-01-01', '00:00:00', '1970-01-01 00:00:00', '', 'x'),"
      " (NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL)");
  const QString statement = "SELECT * FROM kinds";
  TChunkedResultModel model(*connection);
  model.setChunkSize(1);
  QSignalSpy all(&model, &TChunkedResultModel::allFetched);
  model.open(statement);
  ASSERT_TRUE(waitFor([&] { return model.isOpen(); }));
  model.fetchAll();
  ASSERT_TRUE(waitFor([&] { return all.count() == 1; }));
  const TQueryResult direct = connection->Query(statement);
  ASSERT_EQ(model.rowCount(), 3);
  ASSERT_EQ(direct.rows.size(), 3u);
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < model.columnCount(); ++c) {
      SCOPED_TRACE(model.columnNames().value(c).toStdString() + " of row " + std::to_string(r));
      const QVariant got = model.value(r, c), want = direct.rows[r].value(c);
      EXPECT_EQ(got.metaType(), want.metaType());
      EXPECT_EQ(got.isNull(), want.isNull());
      EXPECT_EQ(got, want);
      EXPECT_EQ(got.toString(), want.toString());
    }
  }
}

}  // namespace
}  // namespace kvt
