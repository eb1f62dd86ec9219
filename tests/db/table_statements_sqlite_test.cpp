/*
 * Runs the same table statements on a SQLite file in a temporary directory. SetUp drops each
 * table, expecting a failure on the new file, and then creates all log tables. The helpers build
 * SQL from the per-type table and date column names. The tests check the schema against the MySQL
 * one, the date index used by daily totals, idempotent creation and its error words, deletes by
 * day, year and age, locking as a commit boundary, and domain quoting.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/date_time.h"
#include "db/connection.h"
#include "db/db_error.h"
#include "db/table_statements.h"
#include "tests/support/temp_dir.h"

namespace kvt {
namespace {

// The arrays are indexed by TLogType value, so their order must follow the enum.
const TLogType kLogTypes[] = {ltSMTP, ltPOP3, ltAntiSpam, ltAntiVirus};
const char* const kDateColumns[] = {"lg_Date", "pop_Date", "as_Date", "av_Date"};

// The log tables on a fresh SQLite file, created the way the import window does it.
class TableStatementsSqliteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    connection.Open(ConnectionString(), ssSQLite);
    for (TLogType logType : kLogTypes) {
      try {
        DropLogTable(connection, logType);
        ADD_FAILURE() << "dropped a table of an empty database";
      } catch (const TDbError&) {
        // A missing table is normal on a new database.
      }
    }
    CreateLogTables(connection);
  }

  // The connection string is rebuilt from the same file, so a second connection can open the
  // database SetUp created.
  QString ConnectionString() const {
    return QString::fromStdString("Provider=SQLite;Data Source=" + dir.file("kvt.db"));
  }

  static QString Table(TLogType logType) { return QString::fromStdString(LogTableName(logType)); }

  void InsertDay(TLogType logType, TDay day) {
    connection.Execute(
        QStringLiteral("INSERT INTO %1(%2) VALUES('%3')")
            .arg(Table(logType), kDateColumns[logType], QString::fromStdString(FormatDay(day))));
  }

  int Count(TLogType logType) {
    return connection.Query(QStringLiteral("SELECT COUNT(*) FROM ") + Table(logType))
        .rows.at(0)
        .at(0)
        .toInt();
  }

  // No cast is needed: SQLite returns the stored date text as it is.
  QStringList Days(TLogType logType) {
    const TQueryResult result = connection.Query(
        QStringLiteral("SELECT %1 FROM %2 ORDER BY 1").arg(kDateColumns[logType], Table(logType)));
    QStringList days;
    for (const QVariantList& row : result.rows) days << row.at(0).toString();
    return days;
  }

  testing::TTempDir dir;
  Connection connection;
};

// Counting result codes and sizes per day (the global statistics) reads the date index alone.
TEST_F(TableStatementsSqliteTest, DailyCodeAndSizeTotalsReadOnlyTheDateIndex) {
  // EXPLAIN QUERY PLAN returns rows whose last column is the detail text, and all of them are
  // joined for the search below.
  const TQueryResult plan = connection.Query(
      "EXPLAIN QUERY PLAN SELECT lg_Date, COUNT(*), SUM(CASE WHEN lg_Error='OK' THEN 1 ELSE 0 END), "
      "SUM(lg_Size) FROM smtp WHERE lg_Date>='2007-01-01' GROUP BY lg_Date");
  QString details;
  for (const QVariantList& row : plan.rows) details += row.back().toString() + '\n';
  EXPECT_TRUE(details.contains("USING COVERING INDEX idxSmtpDate")) << details.toStdString();
}

TEST_F(TableStatementsSqliteTest, CreatesEveryTableWithMySqlColumnsAndDefaults) {
  QStringList tables = connection.Tables();
  tables.sort();
  EXPECT_EQ(tables, QStringList({"antispam", "antivirus", "imports", "pop3", "smtp", "smtp_sum_account",
                          "smtp_sum_account_month", "smtp_sum_daily", "smtp_sum_days",
                          "smtp_sum_domain", "smtp_sum_domain_month", "smtp_sum_hour", "smtp_sum_hour_slots", "smtp_sum_ip",
                          "smtp_sum_ip_month", "smtp_sum_mark", "smtp_sum_partial", "smtp_sum_sealed"}));

  const TQueryResult smtpColumns = connection.Query("PRAGMA table_info(smtp)");
  ASSERT_EQ(smtpColumns.rows.size(), 33u);
  EXPECT_EQ(smtpColumns.rows.front().at(1).toString(), "lg_AI");
  EXPECT_EQ(smtpColumns.rows.back().at(1).toString(), "lg_Error");

  const TQueryResult indexes = connection.Query(
      "SELECT name FROM sqlite_master WHERE type='index' AND tbl_name='smtp' AND sql IS NOT NULL "
      "ORDER BY name");
  // Automatic indexes have NULL sql, so this counts only the four declared indexes, sorted by name
  // with idxSmtpDate first.
  ASSERT_EQ(indexes.rows.size(), 4u);
  EXPECT_EQ(indexes.rows.front().at(0).toString(), "idxSmtpDate");

  // The key numbers the rows; the defaults are MySQL's, stored as numbers where MySQL has them.
  connection.Execute("INSERT INTO smtp(lg_Date) VALUES('2007-01-31')");
  connection.Execute("INSERT INTO smtp(lg_Date) VALUES('2007-01-31')");
  const TQueryResult smtp = connection.Query(
      "SELECT lg_AI, lg_Server, lg_ATRN_res, lg_DNSBL, typeof(lg_Size), lg_Error FROM smtp "
      "ORDER BY lg_AI");
  ASSERT_EQ(smtp.rows.size(), 2u);
  // typeof confirms that the size default is stored as an integer, not as the text 0.
  EXPECT_EQ(smtp.rows[0], (QVariantList{1, "main", "N", "", "integer", "OK"}));
  EXPECT_EQ(smtp.rows[1].at(0).toInt(), 2);

  connection.Execute("INSERT INTO pop3(pop_Account) VALUES('joe')");
  connection.Execute("INSERT INTO antispam(as_Score) VALUES('5')");
  EXPECT_EQ(connection.Query("SELECT pop_Date, pop_Time, pop_MsgSize FROM pop3").rows.at(0),
            (QVariantList{"0000-00-00", "00:00:00", 0}));
  // Setting one column leaves as_RSBayes at its default, which is stored as a real as in MySQL.
  EXPECT_EQ(connection.Query("SELECT typeof(as_RSBayes) FROM antispam").rows.at(0).at(0), "real");
}

TEST_F(TableStatementsSqliteTest, CreatingOverExistingTablesFails) {
  // The full creation has no if-not-exists guard, so running it over existing tables throws.
  EXPECT_THROW(CreateLogTables(connection), TDbError);
}

// The creations an importer runs on a database another may be creating at the same moment: what
// exists already counts as made (an index left out is made), any other failure is one.
TEST_F(TableStatementsSqliteTest, CreatingWhatExistsAlreadyIsNoError) {
  // Dropping one index shows that CreateLogTable recreates a missing index while still returning
  // false for an existing table.
  connection.Execute("DROP INDEX idxPop3Server");
  for (TLogType logType : kLogTypes) EXPECT_FALSE(CreateLogTable(connection, logType));
  EXPECT_EQ(
      connection.Query("SELECT COUNT(*) FROM sqlite_master WHERE name='idxPop3Server'").rows.at(0).at(0), 1);
  EXPECT_FALSE(CreateImportsTable(connection));
  AddImportsLastDay(connection);
  EXPECT_TRUE(CreateDomainsTable(connection));
  EXPECT_FALSE(CreateDomainsTable(connection));
  connection.Execute("DROP TABLE antispam");
  EXPECT_TRUE(CreateLogTable(connection, ltAntiSpam));
  InsertDay(ltAntiSpam, EncodeDate(2007, 1, 31));
  EXPECT_EQ(Count(ltAntiSpam), 1);
}

// IsAlreadyExistsError must recognize the object-exists and duplicate-column wording of MySQL,
// SQLite and SQL Server.
TEST(AlreadyExistsErrorTest, EveryEnginesWords) {
  for (const char* message :
       {"Table 'smtp' already exists QMYSQL: Unable to execute query\nSQL: CREATE TABLE smtp",
        "table smtp already exists Unable to execute statement", "index idxDate already exists",
        "Duplicate key name 'idxDate'", "Duplicate column name 'im_LastDay'",
        "duplicate column name: im_LastDay",
        "[Microsoft][ODBC Driver 17 for SQL Server][SQL Server]There is already an object named "
        "'smtp' in the database.",
        "Column names in each table must be unique. Column name 'im_LastDay' in table 'imports' "
        "is specified more than once."})
    EXPECT_TRUE(IsAlreadyExistsError(message)) << message;
  // Other failures, such as missing tables, locks and denied access, must stay errors.
  for (const char* message :
       {"no such table: smtp", "database is locked", "Access denied for user 'kvt'@'localhost'",
        "Lock wait timeout exceeded; try restarting transaction"})
    EXPECT_FALSE(IsAlreadyExistsError(message)) << message;
}

TEST_F(TableStatementsSqliteTest, DeletesByDayYearAndAge) {
  const TDay days[] = {EncodeDate(2006, 12, 31), EncodeDate(2007, 1, 1), EncodeDate(2007, 6, 15),
                       EncodeDate(2007, 12, 31), EncodeDate(2008, 1, 1)};
  for (TLogType logType : kLogTypes) {
    for (TDay day : days) InsertDay(logType, day);
  }

  // This mask selects smtp and antispam, the complement of the MySQL test, so both sides of the
  // mask are covered.
  DeleteLogDay(connection, kTableMaskSMTP | kTableMaskAntiSpam, EncodeDate(2007, 6, 15));
  EXPECT_EQ(Count(ltSMTP), 4);
  EXPECT_EQ(Count(ltPOP3), 5);
  EXPECT_EQ(Count(ltAntiSpam), 4);
  EXPECT_EQ(Count(ltAntiVirus), 5);

  DeleteLogYear(connection, 2007);
  for (TLogType logType : kLogTypes) {
    SCOPED_TRACE(LogTableName(logType));
    EXPECT_EQ(Days(logType), QStringList({"2006-12-31", "2008-01-01"}));
  }

  // Rows dated on the limit day stay.
  connection.Execute(DeleteLogsOlderThanStatement(ssSQLite, ltPOP3, 1, EncodeDate(2008, 1, 2)).at(0));
  EXPECT_EQ(Days(ltPOP3), QStringList({"2008-01-01"}));
  EXPECT_EQ(Count(ltSMTP), 2);
}

TEST_F(TableStatementsSqliteTest, DeleteOlderThanKeepsTheLimitDayCountedFromToday) {
  const TDay today = LocalToday();
  for (TDay day : {today - 8, today - 7, today}) InsertDay(ltAntiVirus, day);
  // With a limit of 7, today-8 goes and today-7 stays, counted from LocalToday.
  DeleteLogsOlderThan(connection, ltAntiVirus, 7);
  EXPECT_EQ(Days(ltAntiVirus), QStringList({QString::fromStdString(FormatDay(today - 7)),
                                            QString::fromStdString(FormatDay(today))}));
}

TEST_F(TableStatementsSqliteTest, LockedImportIsCommittedByUnlock) {
  InsertDay(ltSMTP, EncodeDate(2007, 1, 1));
  EmptyLogTable(connection, ltSMTP);
  EXPECT_EQ(Count(ltSMTP), 0);

  // On SQLite the lock wraps the inserts so that UnlockLogTables commits them. A second connection
  // then counts both rows.
  LockLogTable(connection, ltSMTP);
  InsertDay(ltSMTP, EncodeDate(2007, 1, 2));
  InsertDay(ltSMTP, EncodeDate(2007, 1, 3));
  UnlockLogTables(connection);

  // Another connection sees the committed rows.
  Connection reader;
  reader.Open(ConnectionString(), ssSQLite);
  EXPECT_EQ(reader.Query("SELECT COUNT(*) FROM smtp").rows.at(0).at(0).toInt(), 2);
}

TEST_F(TableStatementsSqliteTest, DomainsKeepQuotesAndRefuseDuplicates) {
  for (const QString& statement : CreateDomainsTableStatements(ssSQLite)) {
    connection.Execute(statement);
  }
  const QStringList domains = {"example.com", "o'neil.com", "back\\slash.com"};
  for (const QString& domain : domains) {
    connection.Execute(InsertDomainStatement(ssSQLite, domain).at(0));
  }
  const TQueryResult stored = connection.Query("SELECT domainname FROM domains ORDER BY domainname");
  QStringList read;
  for (const QVariantList& row : stored.rows) read << row.at(0).toString();
  EXPECT_EQ(read, QStringList({"back\\slash.com", "example.com", "o'neil.com"}));
  // Inserting a domain that is already stored must throw.
  EXPECT_THROW(connection.Execute(InsertDomainStatement(ssSQLite, "example.com").at(0)), TDbError);
}

}  // namespace
}  // namespace kvt
