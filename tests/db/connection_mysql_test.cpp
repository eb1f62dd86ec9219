/*
 * Runs Connection against a live MariaDB server, whose TMariaDbTest base supplies an open
 * `connection`, its `connectionString` and `databaseName`. The tests cover the session settings
 * Open applies and the Timeout key. They also cover read-only sessions, bound parameters and
 * InsertRows, the order and separate outcomes of ExecuteAsync, and failed opens that must not
 * quote the password.
 */
#include <gtest/gtest.h>

#include <QDate>

#include "db/connection.h"
#include "tests/support/error_message.h"
#include "db/db_error.h"
#include "tests/support/mariadb_server.h"

namespace kvt {
namespace {

class ConnectionMySqlTest : public testing::TMariaDbTest {};

TEST_F(ConnectionMySqlTest, SetsTheSqlModeAfterConnecting) {
  // The whole sql_mode is compared, so Open replaces the server's default mode list with
  // REAL_AS_FLOAT alone; any extra mode fails the check.
  EXPECT_EQ(connection->Query(QStringLiteral("SELECT @@SESSION.sql_mode")).rows.at(0).at(0).toString(),
            QStringLiteral("REAL_AS_FLOAT"));
  EXPECT_EQ(connection->Query(QStringLiteral("SELECT @@SESSION.lock_wait_timeout")).rows.at(0).at(0).toInt(),
            60)
      << "a table lock waits a minute, not the server's day";
  EXPECT_EQ(connection->Syntax(), ssMySQL);
}

// The timeout bounds connecting and the lock wait, not how long a statement may run: a report over
// millions of rows takes minutes.
TEST_F(ConnectionMySqlTest, AStatementMayRunLongerThanTheTimeout) {
  Connection shortWaits;
  // Timeout=1 stands ahead of the fixture's string, outside Extended Properties, which gives a 1 s
  // connect wait and an 11 s write wait.
  shortWaits.Open(QStringLiteral("Timeout=1;") + connectionString, ssMySQL);
  // SLEEP returns 0 when it sleeps out its full 3 s, so 0 shows the statement outlived the 1 s
  // bound without being cut.
  EXPECT_EQ(shortWaits.Query(QStringLiteral("SELECT SLEEP(3)")).rows.at(0).at(0).toInt(), 0);
}

// A connection that only reads keeps the session settings and is refused every write.
TEST_F(ConnectionMySqlTest, AReadOnlyConnectionReadsAndWritesNothing) {
  connection->Execute(QStringLiteral("CREATE TABLE t (id INT)"));
  connection->Execute(QStringLiteral("INSERT INTO t VALUES (1)"));
  Connection reader;
  reader.SetReadOnly(true);
  reader.Open(connectionString, ssMySQL);
  EXPECT_EQ(reader.Query(QStringLiteral("SELECT @@SESSION.sql_mode")).rows.at(0).at(0).toString(), "REAL_AS_FLOAT");
  EXPECT_EQ(reader.Query(QStringLiteral("SELECT COUNT(*) FROM t")).rows.at(0).at(0).toInt(), 1);
  const std::string message =
      testing::ErrorMessageOf<TDbError>([&] { reader.Execute(QStringLiteral("INSERT INTO t VALUES (2)")); });
  // The refused insert surfaces as a TDbError carrying the server's READ ONLY wording.
  EXPECT_NE(message.find("READ ONLY"), std::string::npos) << message;
  // The count goes through the writable fixture connection, so a stored row would show here.
  EXPECT_EQ(connection->Query(QStringLiteral("SELECT COUNT(*) FROM t")).rows.at(0).at(0).toInt(), 1);
}

TEST_F(ConnectionMySqlTest, ExecutesQueriesAndInsertsRows) {
  // The latin1 charset makes the accented name pass through a non-UTF-8 column and back unchanged.
  connection->Execute(QStringLiteral(
      "CREATE TABLE t (id INT PRIMARY KEY, name VARCHAR(40), score REAL, day DATE) DEFAULT CHARSET=latin1"));
  // Each inner list binds the four placeholders in order. The second row's date is a typed null
  // QVariant, read back as NULL, and its quote-laden name is stored as plain text.
  connection->InsertRows(QStringLiteral("INSERT INTO t (id, name, score, day) VALUES (?, ?, ?, ?)"),
                         {{1, QString::fromLatin1("caf\xe9"), 1.5, QDate(2007, 1, 31)},
                          {2, QStringLiteral("x' OR '1'='1"), 2.25, QVariant(QMetaType(QMetaType::QDate))}});
  const TQueryResult result =
      connection->Query(QStringLiteral("SELECT id, name, score, day FROM t WHERE id >= ? ORDER BY id"), {1});
  EXPECT_EQ(result.columns, QStringList({"id", "name", "score", "day"}));
  ASSERT_EQ(result.rows.size(), 2u);
  EXPECT_EQ(result.rows[0].at(1).toString(), QString::fromLatin1("caf\xe9"));
  EXPECT_DOUBLE_EQ(result.rows[0].at(2).toDouble(), 1.5);
  EXPECT_EQ(result.rows[0].at(3).toDate(), QDate(2007, 1, 31));
  EXPECT_EQ(result.rows[1].at(1).toString(), QStringLiteral("x' OR '1'='1"));
  EXPECT_TRUE(result.rows[1].at(3).isNull());
  EXPECT_EQ(connection->Tables(), QStringList({"t"}));

  const std::string message = testing::ErrorMessageOf<TDbError>([&] {
    // Row {3} goes in, then {1} collides with the id stored above, so the message names the second
    // of two rows.
    connection->InsertRows(QStringLiteral("INSERT INTO t (id) VALUES (?)"), {{3}, {1}});
  });
  EXPECT_NE(message.find("Duplicate entry"), std::string::npos) << message;
  EXPECT_NE(message.find("Row 2 of 2"), std::string::npos) << message;
}

TEST_F(ConnectionMySqlTest, ExecutesAsynchronouslyInOrder) {
  connection->Execute(QStringLiteral("CREATE TABLE t (id INT)"));
  // Queued statements run on this same session in queue order, so the inserts run under its own
  // write lock and UNLOCK TABLES comes last.
  connection->Execute(QStringLiteral("LOCK TABLES t WRITE"));
  std::vector<std::shared_future<void>> batches;
  for (int i = 0; i < 20; ++i)
    batches.push_back(
        connection->ExecuteAsync(QStringLiteral("INSERT LOW_PRIORITY INTO t VALUES (%1)").arg(i)));
  // Its error must stay in its own future, without stopping the unlock queued after it.
  std::shared_future<void> failing =
      connection->ExecuteAsync(QStringLiteral("INSERT INTO missing VALUES (1)"));
  connection->ExecuteAsync(QStringLiteral("UNLOCK TABLES"));
  connection->WaitUntilIdle();
  EXPECT_FALSE(connection->IsExecuting());
  for (const auto& batch : batches) EXPECT_NO_THROW(batch.get());
  const std::string message = testing::ErrorMessageOf<TDbError>([&] { failing.get(); });
  EXPECT_NE(message.find("missing"), std::string::npos) << message;
  // A count of 20 with a maximum of 19 shows that each loop value from 0 to 19 went in once.
  EXPECT_EQ(connection->Query(QStringLiteral("SELECT COUNT(*), MAX(id) FROM t")).rows.at(0),
            QVariantList({20, 19}));
}

TEST_F(ConnectionMySqlTest, ErrorsNeverShowThePassword) {
  const QString password = QStringLiteral("S3cret-Pass");
  testing::MariaDb()->Admin(
      QStringLiteral("CREATE USER IF NOT EXISTS 'kvt_user'@'localhost' IDENTIFIED BY '%1'").arg(password));
  testing::MariaDb()->Admin(QStringLiteral("GRANT ALL ON *.* TO 'kvt_user'@'localhost'"));
  const QString base =
      QStringLiteral(
          "Provider=MSDASQL.1;Extended Properties=\"Driver={MySQL ODBC 3.51 Driver};Socket=%1;"
          "UID=kvt_user;")
          .arg(testing::MariaDb()->SocketPath());
  // The wrong password is the real one plus an x, so the real one is a prefix of what was sent,
  // and any echo of it is caught by the search below.
  const struct {
    const char* name;
    QString connectionString;
    const char* error;
  } cases[] = {
      {"wrong database", base + QStringLiteral("Database=no_such_db;PWD=%1\"").arg(password), "no_such_db"},
      {"wrong password", base + QStringLiteral("Database=%1;PWD=%2x\"").arg(databaseName, password),
       "Access denied"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Connection other;
    const std::string message = testing::ErrorMessageOf<TDbError>([&] { other.Open(c.connectionString, ssMySQL); });
    EXPECT_NE(message.find(c.error), std::string::npos) << message;
    EXPECT_EQ(message.find(password.toStdString()), std::string::npos) << message;
    EXPECT_FALSE(other.IsOpen());
  }
  Connection right;
  // The same base with the right keys opens, so each failure above came only from its changed key.
  right.Open(base + QStringLiteral("Database=%1;PWD=%2\"").arg(databaseName, password), ssMySQL);
  EXPECT_TRUE(right.IsOpen());
}

}  // namespace
}  // namespace kvt
