// Failures on the ODBC road to MariaDB (MariaDB Connector/ODBC through QODBC) say which data
// source failed and why, and never show the password.
#include <gtest/gtest.h>

#include "db/connection.h"
#include "db/db_error.h"
#include "tests/support/error_message.h"
#include "tests/support/mariadb_server.h"
#include "tests/support/odbc_config.h"

namespace kvt {
namespace {

using testing::ErrorMessageOf;

// The user's password and one the server rejects. The failure tests check that the rejected one
// never shows in a message.
constexpr char kPassword[] = "odbc-Secret-1";
constexpr char kWrongPassword[] = "wrong-Secret-2";

// Builds on the MariaDB fixture, whose own SetUp may skip the test when no server is at hand.
class OdbcMariaDbTest : public testing::TMariaDbTest {
 protected:
  void SetUp() override {
    testing::TMariaDbTest::SetUp();
    // A skip in the base SetUp does not end this SetUp, so it has to return before any ODBC work.
    if (IsSkipped()) return;
    testing::TestOdbc();
    // Under CI a missing driver fails the test; elsewhere it only skips the test.
    if (testing::TOdbcConfig::DriverLibrary(QStringLiteral("libmaodbc.so")).isEmpty()) {
      if (qgetenv("CI") == "true") FAIL() << "MariaDB Connector/ODBC not installed (package odbc-mariadb)";
      GTEST_SKIP() << "MariaDB Connector/ODBC not installed (package odbc-mariadb)";
    }
    // Each test gets a fresh ODBC database. The user has rights on that database alone, so
    // CURRENT_USER() and the table list have known answers. IF NOT EXISTS lets the user creation
    // run again in later tests.
    testing::MariaDb()->FreshDatabase(QLatin1String(testing::kOdbcDatabase));
    testing::MariaDb()->Admin(
        QStringLiteral("CREATE USER IF NOT EXISTS 'kvt_odbc_user'@'localhost' IDENTIFIED BY '%1'")
            .arg(QLatin1String(kPassword)));
    testing::MariaDb()->Admin(QStringLiteral("GRANT ALL ON %1.* TO 'kvt_odbc_user'@'localhost'")
                                  .arg(QLatin1String(testing::kOdbcDatabase)));
  }
};

TEST_F(OdbcMariaDbTest, TheRightPasswordOpensTheDataSource) {
  const QString dsn = QLatin1String(testing::kMariaDbDataSource);
  const QString password = QLatin1String(kPassword);
  const struct {
    const char* name;
    QString connectionString;
  } cases[] = {
      {"extended properties",
       QStringLiteral("Provider=MSDASQL.1;Extended Properties=\"DSN=%1;UID=kvt_odbc_user;PWD=%2\"")
           .arg(dsn, password)},
      // What the data-link dialog writes for a data source.
      {"data link",
       QStringLiteral(
           "Provider=MSDASQL.1;Password=%2;Persist Security Info=True;User ID=kvt_odbc_user;Data Source=%1")
           .arg(dsn, password)},
  };
  // Each form carries the password in a different field. Either form must log in as the ODBC user.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Connection odbc;
    odbc.Open(c.connectionString, ssMySQL);
    EXPECT_EQ(odbc.Query(QStringLiteral("SELECT CURRENT_USER()")).rows.at(0).at(0).toString(),
              "kvt_odbc_user@localhost");
  }
}

TEST_F(OdbcMariaDbTest, AFailedOpenNamesTheDataSourceAndNeverThePassword) {
  const QString socket = testing::MariaDb()->SocketPath();
  const struct {
    const char* name;
    QString connectionString;
    std::vector<QString> expected;  // parts of the message
  } cases[] = {
      {"wrong password",
       QStringLiteral("Provider=MSDASQL.1;Extended Properties=\"DSN=%1;UID=kvt_odbc_user;PWD=%2\"")
           .arg(QLatin1String(testing::kMariaDbDataSource), QLatin1String(kWrongPassword)),
       {QStringLiteral("\"DSN=%1;").arg(QLatin1String(testing::kMariaDbDataSource)),
        QStringLiteral("Access denied"), QStringLiteral("kvt_odbc_user")}},
      {"wrong password, driver string",
       QStringLiteral(
           "Provider=MSDASQL.1;Extended Properties=\"Driver={%1};Socket=%2;Database=%3;UID=kvt_odbc_user;"
           "PWD=%4\"")
           .arg(QLatin1String(testing::kMariaDbOdbcDriver), socket, QLatin1String(testing::kOdbcDatabase),
                QLatin1String(kWrongPassword)),
       {QLatin1String(testing::kMariaDbOdbcDriver), socket, QStringLiteral("Access denied")}},
      {"unknown data source",
       QStringLiteral("Provider=MSDASQL.1;Extended Properties=\"DSN=kvt_nowhere;PWD=%1\"")
           .arg(QLatin1String(kWrongPassword)),
       {QStringLiteral("\"DSN=kvt_nowhere;"), QStringLiteral("Data source name not found")}},
  };
  // Each case opens a fresh connection that must fail with TDbError and stay closed.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Connection odbc;
    const QString message =
        QString::fromStdString(ErrorMessageOf<TDbError>([&] { odbc.Open(c.connectionString, ssMySQL); }));
    // Every expected part must appear in the message, and the rejected password must never appear.
    for (const QString& part : c.expected) EXPECT_TRUE(message.contains(part)) << message.toStdString();
    EXPECT_FALSE(message.contains(QLatin1String(kWrongPassword))) << message.toStdString();
    EXPECT_FALSE(odbc.IsOpen());
  }
}

// The driver lists the tables of every database on the server; only this database's count.
TEST_F(OdbcMariaDbTest, TablesAreThoseOfTheDataSourcesDatabase) {
  // Created through the fixture's own connection, so the ODBC listing must leave it out.
  connection->Execute(QStringLiteral("CREATE TABLE smtp (x INT)"));  // in another database
  Connection odbc;
  odbc.Open(QStringLiteral("Provider=MSDASQL.1;Extended Properties=\"DSN=%1\"")
                .arg(QLatin1String(testing::kMariaDbDataSource)),
            ssMySQL);
  // The ODBC database is fresh, so any name listed here would have come from another database.
  EXPECT_TRUE(odbc.Tables().isEmpty()) << odbc.Tables().join(',').toStdString();
  odbc.Execute(QStringLiteral("CREATE TABLE pop3 (x INT)"));
  // The view must not be listed; only the base table counts.
  odbc.Execute(QStringLiteral("CREATE VIEW pop3_view AS SELECT x FROM pop3"));
  EXPECT_EQ(odbc.Tables(), QStringList{QStringLiteral("pop3")});
}

}  // namespace
}  // namespace kvt
