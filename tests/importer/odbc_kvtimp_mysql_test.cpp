// kvtimp on the ODBC road: MariaDB reached through MariaDB Connector/ODBC and QODBC, by a private
// data source name and by a driver string, stores what the native client stores and builds the
// same statistics report.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <filesystem>
#include <string>
#include <vector>

#include "core/date_time.h"
#include "db/connection.h"
#include "importer/stats_report.h"
#include "tests/importer/kvtimp_runner.h"
#include "tests/importer/report_page.h"
#include "tests/support/mariadb_server.h"
#include "tests/support/odbc_config.h"

namespace kvt {
namespace {

using testing::TKvtimpHome;
using testing::TKvtimpResult;

// Each table the import fills, with the column used to order its rows, so that SELECT * from the
// native and the ODBC database compare row by row.
const struct {
  const char* table;
  const char* key;
} kTables[] = {{"smtp", "lg_AI"}, {"pop3", "pop_AI"}, {"antispam", "as_AI"}, {"antivirus", "av_AI"}};

// Joins the exit code, stdout and stderr into one failure message, so a failed assertion shows
// everything kvtimp printed.
std::string Describe(const TKvtimpResult& r) {
  return "exit " + std::to_string(r.exitCode) + "\n" + r.output.toStdString() + r.errors.toStdString();
}

class OdbcKvtimpTest : public testing::TMariaDbTest {
 protected:
  void SetUp() override {
    testing::TMariaDbTest::SetUp();
    if (IsSkipped()) return;
    testing::TestOdbc();  // kvtimp inherits ODBCSYSINI and ODBCINI
    // An empty library path fails the test when CI is "true" and skips it elsewhere.
    if (testing::TOdbcConfig::DriverLibrary(QStringLiteral("libmaodbc.so")).isEmpty()) {
      if (qgetenv("CI") == "true") FAIL() << "MariaDB Connector/ODBC not installed (package odbc-mariadb)";
      GTEST_SKIP() << "MariaDB Connector/ODBC not installed (package odbc-mariadb)";
    }
    // Native connection string to the database the ODBC data sources point at; the test opens it
    // to read what each ODBC run stored.
    odbcDatabase = testing::MariaDb()->ConnectionString(QLatin1String(testing::kOdbcDatabase));
  }

  // Imports yesterday's fixture logs into dsn and builds the report of all four log types, with
  // the shipped report definitions less the reverse look-ups (no DNS from tests).
  static TKvtimpResult Import(const TKvtimpHome& home, const QString& dsn) {
    // The fixture day is yesterday, matching FILENAME=YESTERDAY in the config below; the SMTP log
    // path is taken from the copied files.
    const std::string smtpLog = home.CopyFixtureDay(LocalToday() - 1)[ltSMTP];
    // Bytes above 127 in a text column: stored as Latin-1 characters by both roads.
    std::string smtp = testing::ReadFileBytes(smtpLog);
    const std::size_t helo = smtp.find("<<< HELO ");
    EXPECT_NE(helo, std::string::npos);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros need a void function. The insertion
    // point is 9 characters after the match, the length of "<<< HELO ", so the inserted bytes
    // begin the HELO name.
    if (helo != std::string::npos) smtp.insert(helo + 9, "\xE9\xFC\xA7-");
    // The absolute log path is made relative to the home folder before being rewritten there.
    home.dir.write(std::filesystem::path(smtpLog).lexically_relative(home.dir.path()).string(), smtp);
    QString definitions = QString::fromStdString(testing::ReadFileBytes(KVT_SOURCE_DIR "/data/reports.xml"));
    definitions.remove(QStringLiteral("OPTIONS=\"REVERSE_HOSTNAME\""));
    home.dir.write("reports.xml", definitions.toStdString());
    // Only DSN differs between runs; SQLSYNTAX=MYSQL is fixed, and the [STATS] section asks for
    // the report of the same four log types.
    const std::string config = home.WriteConfig(
        "odbc.cfg", {"[GENERAL]", "FILENAME=YESTERDAY", "LOGBASEDIR=" + home.LogFolder(),
                     "LOGTYPES=SMTP POP3 AS AV", "IMPORTDETAILS=YES", "DSN=" + dsn.toStdString(),
                     "SQLSYNTAX=MYSQL", "[STATS]", "LOGTYPES=SMTP POP3 AS AV"});
    return home.Run({"-c" + QString::fromStdString(config)});
  }

  // The page is named for today, although the imported logs are yesterday's. It is read as Latin-1
  // and split on CRLF.
  static QStringList ReportPage(const TKvtimpHome& home) {
    return QString::fromLatin1(testing::ReadFileBytes(ReportFileName(home.Folder(), LocalToday())))
        .split(QStringLiteral("\r\n"));
  }

  QString odbcDatabase;  // the data source's database through the native client
};

// The native-client run comes first: its page and rows are the reference every ODBC case must
// reproduce.
TEST_F(OdbcKvtimpTest, StoresTheRowsAndTheReportOfTheNativeClient) {
  TKvtimpHome nativeHome;
  const TKvtimpResult native = Import(nativeHome, connectionString);
  ASSERT_EQ(native.exitCode, 0) << Describe(native);
  const std::vector<testing::TPageReport> nativeReports = testing::PageReports(ReportPage(nativeHome));
  ASSERT_FALSE(nativeReports.empty());
  qsizetype nativeDataRows = 0;
  for (const testing::TPageReport& report : nativeReports) nativeDataRows += report.DataRows();
  ASSERT_GT(nativeDataRows, 0);  // the page shows the imported day
  // The LIKE pattern ends in % because the inserted bytes only begin the HELO name; at least one
  // row proves they reached lg_Helo through the native client.
  ASSERT_GT(connection
                ->Query(QStringLiteral("SELECT COUNT(*) FROM smtp WHERE lg_Helo LIKE ?"),
                        {QString::fromLatin1("\xE9\xFC\xA7-%")})
                .rows.at(0)
                .at(0)
                .toInt(),
            0);

  const QString socket = testing::MariaDb()->SocketPath();
  // Two ODBC roads. The first names a data source defined in the test's ODBC ini. The second gives
  // driver, socket, database and root with an empty password inline.
  const struct {
    const char* name;
    QString dsn;
  } cases[] = {
      {"data source name", QStringLiteral("Provider=MSDASQL.1;Extended Properties=\"DSN=%1\"")
                               .arg(QLatin1String(testing::kMariaDbDataSource))},
      {"driver string",
       QStringLiteral(
           "Provider=MSDASQL.1;Extended Properties=\"Driver={%1};Server=localhost;Socket=%2;Database=%3;"
           "UID=root;PWD=\"")
           .arg(QLatin1String(testing::kMariaDbOdbcDriver), socket, QLatin1String(testing::kOdbcDatabase))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh database per case keeps the second case's rows from adding to the first, so both
    // match the native counts.
    testing::MariaDb()->FreshDatabase(QLatin1String(testing::kOdbcDatabase));
    TKvtimpHome home;
    const TKvtimpResult r = Import(home, c.dsn);
    ASSERT_EQ(r.exitCode, 0) << Describe(r);
    EXPECT_TRUE(r.HasLine("# using MySQL syntax")) << Describe(r);
    EXPECT_TRUE(r.HasLine("Done.")) << Describe(r);
    EXPECT_FALSE(r.output.contains(QStringLiteral("ERROR"))) << Describe(r);

    // The ODBC-written rows are read back through the native client, so any difference comes from
    // the writing road, not the reading one.
    Connection stored;
    stored.Open(odbcDatabase, ssMySQL);
    for (const auto& t : kTables) {
      SCOPED_TRACE(t.table);
      const QString select = QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(t.table, t.key);
      const TQueryResult expected = connection->Query(select);
      const TQueryResult actual = stored.Query(select);
      ASSERT_EQ(actual.columns, expected.columns);
      ASSERT_EQ(actual.rows.size(), expected.rows.size());
      // Non-empty rows keep the comparison from passing on two empty tables.
      ASSERT_FALSE(actual.rows.empty());
      for (std::size_t i = 0; i < expected.rows.size(); ++i)
        ASSERT_EQ(actual.rows[i], expected.rows[i]) << "row " << i;
    }

    const std::vector<testing::TPageReport> reports = testing::PageReports(ReportPage(home));
    // Reports are compared by position; equal counts keep nativeReports[i] in range.
    ASSERT_EQ(reports.size(), nativeReports.size());
    for (std::size_t i = 0; i < reports.size(); ++i) {
      SCOPED_TRACE(reports[i].title.toStdString());
      EXPECT_TRUE(reports[i].EndedNormally()) << reports[i].lines.join("\n").toStdString();
      EXPECT_EQ(reports[i].lines, nativeReports[i].lines);
    }
  }
}

TEST_F(OdbcKvtimpTest, AWrongPasswordStopsTheRunNamingTheDataSource) {
  // IF NOT EXISTS keeps a rerun against the same server from failing here. The user exists, so the
  // refusal is for the wrong password.
  testing::MariaDb()->Admin(
      QStringLiteral("CREATE USER IF NOT EXISTS 'kvt_imp_user'@'localhost' IDENTIFIED BY 'Right-4'"));
  TKvtimpHome home;
  const TKvtimpResult r = Import(
      home, QStringLiteral("Provider=MSDASQL.1;Extended Properties=\"DSN=%1;UID=kvt_imp_user;PWD=Wrong-5\"")
                .arg(QLatin1String(testing::kMariaDbDataSource)));
  EXPECT_EQ(r.exitCode, 1) << Describe(r);
  const QString expected =
      QStringLiteral("DSN=%1;UID=kvt_imp_user;PWD=****").arg(QLatin1String(testing::kMariaDbDataSource));
  // The escape keeps the four '*' of the masked password from acting as quantifiers.
  // MultilineOption lets ^ match at the start of any output line.
  EXPECT_TRUE(r.output.contains(QRegularExpression(
      QStringLiteral("^ERROR:.*") + QRegularExpression::escape(expected) + QStringLiteral(".*Access denied"),
      QRegularExpression::MultilineOption)))
      << Describe(r);
  // The wrong password must not appear in stdout, stderr or the activity log.
  EXPECT_FALSE(r.output.contains(QStringLiteral("Wrong-5")) || r.errors.contains(QStringLiteral("Wrong-5")))
      << Describe(r);
  EXPECT_FALSE(QString::fromStdString(home.ActivityLog()).contains(QStringLiteral("Wrong-5")));
}

}  // namespace
}  // namespace kvt
