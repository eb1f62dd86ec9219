/*
 * Runs the MySQL statement texts against a MariaDB server that the TMariaDbTest base provides,
 * skipping each test when no server is available. Each test starts from tables SetUp has just
 * created. Small helpers insert a bare dated row, count rows and list dates as text. The tests
 * cover the created schema and its defaults, deleting by day, year, age and server, write locks
 * with their wait timeout, idempotent creation and domain quoting.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <string>

#include "core/date_time.h"
#include "db/connection.h"
#include "db/db_error.h"
#include "db/sql_dialect.h"
#include "db/table_statements.h"
#include "tests/support/error_message.h"
#include "tests/support/mariadb_server.h"

namespace kvt {
namespace {

// The three arrays are indexed by TLogType value, so their order must match the order of the enum.
const TLogType kLogTypes[] = {ltSMTP, ltPOP3, ltAntiSpam, ltAntiVirus};
const char* const kDateColumns[] = {"lg_Date", "pop_Date", "as_Date", "av_Date"};
const char* const kServerColumns[] = {"lg_Server", "pop_Server", "as_Server", "av_Server"};

// The MySQL texts run unchanged on MariaDB, on a fresh database per test, created the way the
// import window does it: drop each table ignoring errors, then create all four.
class TableStatementsMySqlTest : public testing::TMariaDbTest {
 protected:
  void SetUp() override {
    TMariaDbTest::SetUp();
    // With no server the base marks the test skipped and there is no connection to use.
    if (IsSkipped()) return;
    for (TLogType logType : kLogTypes) {
      try {
        DropLogTable(*connection, logType);
        // A successful drop means the database was not empty, which would taint every count below.
        ADD_FAILURE() << "dropped a table of an empty database";
      } catch (const TDbError&) {
        // A missing table is normal on a new database.
      }
    }
    CreateLogTables(*connection);
  }

  static QString Table(TLogType logType) { return QString::fromStdString(LogTableName(logType)); }

  void InsertDay(TLogType logType, TDay day) {
    connection->Execute(
        QStringLiteral("INSERT INTO %1(%2) VALUES('%3')")
            .arg(Table(logType), kDateColumns[logType], QString::fromStdString(FormatDay(day))));
  }

  int Count(TLogType logType) {
    return connection->Query(QStringLiteral("SELECT COUNT(*) FROM ") + Table(logType))
        .rows.at(0)
        .at(0)
        .toInt();
  }

  QStringList Days(TLogType logType) {
    // The date is cast to CHAR so the comparison uses the server's text form, for example
    // 2007-01-31, rather than a driver date type.
    const TQueryResult result = connection->Query(QStringLiteral("SELECT CAST(%1 AS CHAR) FROM %2 ORDER BY 1")
                                                      .arg(kDateColumns[logType], Table(logType)));
    QStringList days;
    for (const QVariantList& row : result.rows) days << row.at(0).toString();
    return days;
  }
};

TEST_F(TableStatementsMySqlTest, CreatesEveryTableWithItsColumnsAndDefaults) {
  QStringList tables = connection->Tables();
  tables.sort();
  EXPECT_EQ(tables, QStringList({"antispam", "antivirus", "imports", "pop3", "smtp", "smtp_sum_account",
                          "smtp_sum_account_month", "smtp_sum_daily", "smtp_sum_days",
                          "smtp_sum_domain", "smtp_sum_domain_month", "smtp_sum_hour", "smtp_sum_hour_slots", "smtp_sum_ip",
                          "smtp_sum_ip_month", "smtp_sum_mark", "smtp_sum_partial", "smtp_sum_sealed"}));
  // Summary keys compare and group as the columns they hold.
  const auto type = [this](const char* table, const char* column) {
    // Column type and collation together decide how MySQL compares and groups a value, so summary
    // keys must match the source column in both.
    const TQueryResult r = connection->Query(
        QStringLiteral("SELECT COLUMN_TYPE,COLLATION_NAME FROM information_schema.COLUMNS WHERE "
                       "TABLE_SCHEMA=DATABASE() AND TABLE_NAME='%1' AND COLUMN_NAME='%2'")
            .arg(table, column));
    return r.rows.at(0).at(0).toString() + " " + r.rows.at(0).at(1).toString();
  };
  EXPECT_EQ(type("smtp_sum_account", "sm_Domain"), type("smtp", "lg_FromDomain"));
  EXPECT_EQ(type("smtp_sum_account", "sm_Account"), type("smtp", "lg_ToAccount"));
  EXPECT_EQ(type("smtp_sum_ip", "sm_IP"), type("smtp", "lg_FromIP"));
  EXPECT_EQ(type("smtp_sum_hour", "sm_Error"), type("smtp", "lg_Error"));
  EXPECT_EQ(type("smtp_sum_hour", "sm_Server"), type("smtp", "lg_Server"));
  EXPECT_EQ(type("smtp_sum_domain_month", "sm_Domain"), type("smtp", "lg_FromDomain"));
  EXPECT_EQ(type("smtp_sum_ip_month", "sm_IP"), type("smtp", "lg_FromIP"));
  EXPECT_EQ(type("smtp_sum_daily", "sm_Error"), type("smtp", "lg_Error"));
  // Both counts pin the exact smtp schema (33 columns, 7 index rows from SHOW INDEX), so adding a
  // column or index needs these numbers changed.
  EXPECT_EQ(connection->Query("SHOW COLUMNS FROM smtp").rows.size(), 33u);
  EXPECT_EQ(connection->Query("SHOW INDEX FROM smtp").rows.size(), 7u);

  connection->Execute("INSERT INTO smtp(lg_Date) VALUES('2007-01-31')");
  connection->Execute("INSERT INTO smtp(lg_Date) VALUES('2007-01-31')");
  const TQueryResult smtp = connection->Query(
      "SELECT lg_AI, lg_Server, lg_ATRN_res, lg_DNSBL, lg_Size, lg_Scan, lg_Error FROM smtp "
      "ORDER BY lg_AI");
  ASSERT_EQ(smtp.rows.size(), 2u);
  // A row given only a date gets key 1 and the column defaults: server main, N flags, an empty
  // DNSBL, size 0 and error OK.
  EXPECT_EQ(smtp.rows[0], (QVariantList{1, "main", "N", "", 0, "N", "OK"}));
  EXPECT_EQ(smtp.rows[1].at(0).toInt(), 2);

  connection->Execute("INSERT INTO pop3(pop_Account) VALUES('joe')");
  // Date and time default to MySQL's zero values, which show as all-zero text once cast.
  EXPECT_EQ(connection->Query("SELECT CAST(pop_Date AS CHAR), CAST(pop_Time AS CHAR) FROM pop3").rows.at(0),
            (QVariantList{"0000-00-00", "00:00:00"}));
}

TEST_F(TableStatementsMySqlTest, DeletesByDayYearAndAge) {
  // The days straddle both year boundaries, so DeleteLogYear must stop exactly at 01-01 and 12-31.
  const TDay days[] = {EncodeDate(2006, 12, 31), EncodeDate(2007, 1, 1), EncodeDate(2007, 6, 15),
                       EncodeDate(2007, 12, 31), EncodeDate(2008, 1, 1)};
  for (TLogType logType : kLogTypes) {
    for (TDay day : days) InsertDay(logType, day);
  }

  // The mask limits the delete to pop3 and antivirus, so only those lose the 06-15 row (5 to 4).
  DeleteLogDay(*connection, kTableMaskPOP3 | kTableMaskAntiVirus, EncodeDate(2007, 6, 15));
  EXPECT_EQ(Count(ltSMTP), 5);
  EXPECT_EQ(Count(ltPOP3), 4);
  EXPECT_EQ(Count(ltAntiSpam), 5);
  EXPECT_EQ(Count(ltAntiVirus), 4);

  // With no server given the year delete covers every table, leaving only the 2006 and 2008 days.
  DeleteLogYear(*connection, 2007);
  for (TLogType logType : kLogTypes) {
    SCOPED_TRACE(LogTableName(logType));
    EXPECT_EQ(Days(logType), QStringList({"2006-12-31", "2008-01-01"}));
  }

  // Rows dated on the limit day stay.
  const TDay today = LocalToday();
  // With a limit of 10, today-11 is older and goes, while today-10 (the limit day) and today stay.
  for (TDay day : {today - 11, today - 10, today}) InsertDay(ltAntiSpam, day);
  DeleteLogsOlderThan(*connection, ltAntiSpam, 10);
  EXPECT_EQ(Days(ltAntiSpam), QStringList({QString::fromStdString(FormatDay(today - 10)),
                                           QString::fromStdString(FormatDay(today))}));
  // The age delete touched antispam only, so smtp still holds its two rows.
  EXPECT_EQ(Count(ltSMTP), 2);
}

TEST_F(TableStatementsMySqlTest, ImportsUnderAWriteLock) {
  InsertDay(ltPOP3, EncodeDate(2007, 1, 1));
  EmptyLogTable(*connection, ltPOP3);
  EXPECT_EQ(Count(ltPOP3), 0);

  LockLogTable(*connection, ltPOP3);
  InsertDay(ltPOP3, EncodeDate(2007, 1, 2));
  // While locked, this connection may use only the locked table.
  EXPECT_THROW(Count(ltSMTP), TDbError);
  UnlockLogTables(*connection);

  EXPECT_EQ(Count(ltSMTP), 0);
  EXPECT_EQ(Days(ltPOP3), QStringList({"2007-01-02"}));
}

TEST_F(TableStatementsMySqlTest, ALockHeldByAnotherSessionFailsAfterTheTimeoutNamingTheTable) {
  connection->Execute("LOCK TABLES smtp WRITE");
  Connection importer;
  // The Timeout option in the connection string becomes the session's lock_wait_timeout, as the
  // next line reads back (2 seconds).
  importer.Open(QStringLiteral("Timeout=2;") + connectionString, ssMySQL);
  EXPECT_EQ(importer.Query("SELECT @@SESSION.lock_wait_timeout").rows.at(0).at(0).toInt(), 2);

  QElapsedTimer waited;
  waited.start();
  // The other session holds smtp WRITE, so this lock waits until the 2-second timeout and then
  // throws a message that names the table.
  const std::string message = testing::ErrorMessageOf<TDbError>([&] { LockLogTable(importer, ltSMTP); });
  // Without the bound it would wait for the server's default: a day.
  EXPECT_LT(waited.elapsed(), 60000);
  EXPECT_NE(message.find("The table \"smtp\" could not be locked for the import: Lock wait timeout exceeded"),
            std::string::npos)
      << message;
  // The failure ends only the statement, not the session, so the same importer can lock again
  // below.
  EXPECT_TRUE(importer.IsOpen()) << "the lock wait ends before the network wait";

  connection->Execute("UNLOCK TABLES");
  // After the holder unlocks, the same lock succeeds at once.
  LockLogTable(importer, ltSMTP);
  UnlockLogTables(importer);
}

TEST_F(TableStatementsMySqlTest, DeletesTheDayOfOneServerWithItsNameEscaped) {
  // The second server name holds a quote and a backslash, so QuotedSQLString must escape both for
  // MySQL.
  for (const char* server : {"main", "a'\\"}) {
    for (TLogType logType : kLogTypes) {
      connection->Execute(QStringLiteral("INSERT INTO %1(%2,%3) VALUES('2007-01-31',%4)")
                              .arg(Table(logType), kDateColumns[logType], kServerColumns[logType],
                                   QuotedSQLString(server, ssMySQL)));
    }
  }
  // Only the escaped server's rows for that day go, one per table.
  DeleteLogDay(*connection, kTableMaskAll, EncodeDate(2007, 1, 31), QStringLiteral("a'\\"));
  // The year 2006 matches no row, since every row is dated 2007, so nothing is deleted here.
  DeleteLogYear(*connection, 2006, QStringLiteral("main"));
  for (TLogType logType : kLogTypes) {
    SCOPED_TRACE(LogTableName(logType));
    const TQueryResult rows =
        connection->Query(QStringLiteral("SELECT %1 FROM %2").arg(kServerColumns[logType], Table(logType)));
    ASSERT_EQ(rows.rows.size(), 1u);
    EXPECT_EQ(rows.rows[0].at(0).toString(), "main");
  }
  // Deleting main's 2007 rows then empties every table.
  DeleteLogYear(*connection, 2007, QStringLiteral("main"));
  for (TLogType logType : kLogTypes) EXPECT_EQ(Count(logType), 0);
}

// The creations an importer runs on a database another may be creating at the same moment.
TEST_F(TableStatementsMySqlTest, CreatingWhatExistsAlreadyIsNoError) {
  // CreateLogTable returns false when the table already exists and true when it made one, as the
  // antispam case below shows.
  for (TLogType logType : kLogTypes) EXPECT_FALSE(CreateLogTable(*connection, logType));
  EXPECT_FALSE(CreateImportsTable(*connection));
  // Adding the last-day column a second time must not throw, because the column already exists.
  AddImportsLastDay(*connection);
  EXPECT_TRUE(CreateDomainsTable(*connection));
  EXPECT_FALSE(CreateDomainsTable(*connection));
  connection->Execute("DROP TABLE antispam");
  EXPECT_TRUE(CreateLogTable(*connection, ltAntiSpam));
  InsertDay(ltAntiSpam, EncodeDate(2007, 1, 31));
  EXPECT_EQ(Count(ltAntiSpam), 1);
}

TEST_F(TableStatementsMySqlTest, DomainsKeepQuotesAndBackslashes) {
  for (const QString& statement : CreateDomainsTableStatements(ssMySQL)) {
    connection->Execute(statement);
  }
  // The names include a trailing backslash, which would escape the closing quote unless it is
  // doubled.
  for (const QString domain : {"example.com", "o'neil.com", "back\\slash.com", "end\\"}) {
    connection->Execute(InsertDomainStatement(ssMySQL, domain).at(0));
  }
  const TQueryResult stored = connection->Query("SELECT domainname FROM domains ORDER BY domainname");
  QStringList read;
  for (const QVariantList& row : stored.rows) read << row.at(0).toString();
  EXPECT_EQ(read, QStringList({"back\\slash.com", "end\\", "example.com", "o'neil.com"}));
  // A second example.com must be refused, which means domainname is unique.
  EXPECT_THROW(connection->Execute(InsertDomainStatement(ssMySQL, "example.com").at(0)), TDbError);
}

}  // namespace
}  // namespace kvt
