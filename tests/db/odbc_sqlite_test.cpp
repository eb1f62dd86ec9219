// The generic ODBC road (QODBC, prepared inserts with bound values) on a real driver: SQLite's
// ODBC driver stores the fixture day exactly as the native SQLite driver does.
#include <gtest/gtest.h>

#include <QFile>

#include "db/connection.h"
#include "db/connection_string.h"
#include "tests/support/fixture_day.h"
#include "tests/support/odbc_config.h"
#include "tests/support/temp_dir.h"

namespace kvt {
namespace {

using testing::TestOdbc;

// The four log tables compared after import. Each has the key that orders its rows, so native and
// ODBC rows line up one to one.
const struct {
  const char* table;
  const char* key;
} kTables[] = {{"smtp", "lg_AI"}, {"pop3", "pop_AI"}, {"antispam", "as_AI"}, {"antivirus", "av_AI"}};

// Each value with its stored type ("2007-01-31" as text is not 2007-01-31 as a number).
std::vector<QStringList> StoredRows(Connection& db, const char* table, const char* key) {
  // Each value is rendered as column=type:value, with NULL marked apart. A change of type then
  // shows as a mismatch even where the texts agree.
  const TQueryResult result =
      db.Query(QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(QLatin1String(table), QLatin1String(key)));
  std::vector<QStringList> rows;
  for (const QVariantList& row : result.rows) {
    QStringList values;
    for (qsizetype c = 0; c < row.size(); ++c)
      values << result.columns[c] + '=' + QLatin1String(row[c].typeName()) + ':' +
                    (row[c].isNull() ? QStringLiteral("<NULL>") : row[c].toString());
    rows.push_back(values);
  }
  return rows;
}

class OdbcSqliteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestOdbc();
    if (!RegisteredOdbcDrivers().contains(QLatin1String(testing::kSqliteOdbcDriver))) {
      if (qgetenv("CI") == "true") FAIL() << "SQLite ODBC driver not installed (package libsqliteodbc)";
      GTEST_SKIP() << "SQLite ODBC driver not installed (package libsqliteodbc)";
    }
    // Removes the file, so the test starts without a database from an earlier run.
    QFile::remove(testing::SqliteOdbcFile());
  }
};

TEST_F(OdbcSqliteTest, TheFixtureDayStoresTheSameRowsAsTheNativeDriver) {
  testing::TTempDir dir;
  Connection native;
  native.Open(QString::fromStdString("Provider=SQLite;Data Source=" + dir.file("native.db")), ssSQLite);
  // The native import is the reference. More than 50 rows shows the fixture really loaded.
  const long long nativeRows = testing::ImportFixtureDay(native, true);
  ASSERT_GT(nativeRows, 50);

  const struct {
    const char* name;
    QString connectionString;
  } cases[] = {
      {"data source name", QStringLiteral("Provider=MSDASQL.1;Extended Properties=\"DSN=%1\"")
                               .arg(QLatin1String(testing::kSqliteDataSource))},
      {"driver and file", QStringLiteral("Provider=MSDASQL.1;Extended Properties=\"Driver={%1};Database=%2\"")
                              .arg(QLatin1String(testing::kSqliteOdbcDriver), testing::SqliteOdbcFile())},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Removed again for each case, so every case imports into no existing file.
    QFile::remove(testing::SqliteOdbcFile());
    {
      Connection odbc;
      odbc.Open(c.connectionString, ssSQLite);
      EXPECT_EQ(TranslateConnectionString(c.connectionString).driver, "QODBC");
      // The ODBC road must import exactly as many rows as the native one.
      EXPECT_EQ(testing::ImportFixtureDay(odbc, true), nativeRows);
      QStringList tables = odbc.Tables();
      // Sorted, because the driver's listing order is not compared.
      tables.sort();
      EXPECT_EQ(tables, (QStringList{"antispam", "antivirus", "imports", "pop3", "smtp", "smtp_sum_account",
                          "smtp_sum_account_month", "smtp_sum_daily", "smtp_sum_days",
                          "smtp_sum_domain", "smtp_sum_domain_month", "smtp_sum_hour", "smtp_sum_hour_slots", "smtp_sum_ip",
                          "smtp_sum_ip_month", "smtp_sum_mark", "smtp_sum_partial", "smtp_sum_sealed"}));
    }
    // Read back through the native driver: the same values of the same types.
    Connection stored;
    stored.Open(QStringLiteral("Provider=SQLite;Data Source=") + testing::SqliteOdbcFile(), ssSQLite);
    for (const auto& t : kTables) {
      SCOPED_TRACE(t.table);
      const std::vector<QStringList> expected = StoredRows(native, t.table, t.key);
      const std::vector<QStringList> actual = StoredRows(stored, t.table, t.key);
      ASSERT_EQ(actual.size(), expected.size());
      // ASSERT stops at the first differing row and names its index.
      for (std::size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(actual[i], expected[i]) << "row " << i;
    }
  }
}

}  // namespace
}  // namespace kvt
