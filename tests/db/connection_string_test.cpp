/*
 * Checks the parsing of connection strings. TranslateConnectionString maps a provider-style
 * string, plus the list of registered ODBC driver names, to a TConnectionTarget (Qt driver,
 * database name, host, port, user, password, connect options, timeout and provider), or throws
 * TDbError. MaskPassword replaces every password value with ****, and ConnectionStringValue reads
 * one key's value. The translation test is table-driven: a case with an error string expects a
 * throw containing it, and any other case is compared field by field with a target built by
 * Target().
 */
#include "db/connection_string.h"

#include <gtest/gtest.h>

#include <optional>

#include "db/db_error.h"

namespace kvt {
namespace {

// An empty list stands for a machine without ODBC drivers; the SQLOLEDB and Access cases need a
// driver named in kOdbcDrivers.
const QStringList kNoOdbcDrivers;
// The waits every MySQL and ODBC connection is given without a Timeout key: 60 s, and 10 s more
// for a network read or write.
constexpr const char* kMySqlWaits =
    "MYSQL_OPT_CONNECT_TIMEOUT=60;MYSQL_OPT_WRITE_TIMEOUT=70";
// The same rule as kMySqlWaits, for ODBC targets: a login wait of 60 s and a connection wait of 70
// s.
constexpr const char* kOdbcWaits = "SQL_ATTR_LOGIN_TIMEOUT=60;SQL_ATTR_CONNECTION_TIMEOUT=70";
const QStringList kOdbcDrivers = {QStringLiteral("FreeTDS"), QStringLiteral("MDBTools")};

// One translation case; a non-null error switches it to expecting a throw, and expected is then
// left empty.
struct TTranslateCase {
  const char* name;
  const char* connectionString;
  QStringList odbcDrivers;
  TConnectionTarget expected;   // compared when error is empty
  const char* error = nullptr;  // a part of the expected message
};

// Builds an expected target. The defaults, an empty string and port -1, are what a translation
// gives for a field the input does not set, as in the socket case, which names no port.
TConnectionTarget Target(const char* driver, const char* databaseName, const char* host = "", int port = -1,
                         const char* user = "", const char* password = "", const char* options = "") {
  TConnectionTarget target;
  target.driver = QString::fromUtf8(driver);
  target.databaseName = QString::fromUtf8(databaseName);
  target.host = QString::fromUtf8(host);
  target.port = port;
  target.user = QString::fromUtf8(user);
  target.password = QString::fromUtf8(password);
  target.connectOptions = QString::fromUtf8(options);
  return target;
}

// Timeout=N becomes a connect or login wait of N seconds and a write or connection wait of N+10,
// so 5 gives 5 and 15, and 120 gives 120 and 130. N must be 1 to 86400; SQLite ignores it and
// keeps a 10000 ms busy timeout.
TEST(TranslateConnectionStringTest, TranslatesEachProvider) {
  // MySQL drivers under MSDASQL are split into fields, with a socket going into UNIX_SOCKET. Any
  // other ODBC text becomes one QODBC string with a leading DSN= dropped. SQLOLEDB builds FreeTDS
  // text, splitting "host,port" and bracing a password that holds ';'. Jet files use the Access
  // driver's DBQ key.
  const TTranslateCase cases[] = {
      {"MySQL over MSDASQL",
       "Provider=MSDASQL.1;Persist Security Info=False;Extended Properties=\"Driver={MySQL ODBC 3.51 "
       "Driver};Server=localhost;Port=3306;Database=kvt;UID=root;PWD=secret;Option=3\"",
       kNoOdbcDrivers, Target("QMYSQL", "kvt", "localhost", 3306, "root", "secret", kMySqlWaits)},
      {"MySQL over a unix socket",
       "Provider=MSDASQL.1;Extended Properties=\"Driver={MySQL ODBC 5.1 Driver};Socket=/run/my.sock;"
       "Database=kvt_test;UID=root;PWD=\"",
       kNoOdbcDrivers,
       Target("QMYSQL", "kvt_test", "", -1, "root", "",
              "UNIX_SOCKET=/run/"
              "my.sock;MYSQL_OPT_CONNECT_TIMEOUT=60;MYSQL_OPT_WRITE_TIMEOUT=70")},
      {"MySQL password in braces and doubled quotes",
       "Provider=MSDASQL.1;Extended Properties=\"Driver={MariaDB ODBC 3.1 Driver};Server=db;"
       "UID=u;PWD={se;c\"\"r}}et};Database=kvt\"",
       kNoOdbcDrivers, Target("QMYSQL", "kvt", "db", -1, "u", "se;c\"r}et", kMySqlWaits)},
      {"ODBC data source name", "Provider=MSDASQL.1;Extended Properties=\"DSN=kvtdsn;UID=me;PWD=pw\"",
       kNoOdbcDrivers, Target("QODBC", "kvtdsn;UID=me;PWD=pw", "", -1, "", "", kOdbcWaits)},
      {"ODBC driver text",
       "Provider=MSDASQL.1;Extended Properties=\"Driver={PostgreSQL Unicode};Server=h;Database=d\"",
       kNoOdbcDrivers,
       Target("QODBC", "Driver={PostgreSQL Unicode};Server=h;Database=d", "", -1, "", "", kOdbcWaits)},
      {"ODBC data source of the data-link form",
       "Provider=MSDASQL.1;Password=pw;Persist Security Info=True;User ID=me;Data Source=kvtdsn",
       kNoOdbcDrivers, Target("QODBC", "kvtdsn;UID=me;PWD=pw", "", -1, "", "", kOdbcWaits)},
      {"ODBC text without a provider", "DSN=kvtdsn", kNoOdbcDrivers,
       Target("QODBC", "kvtdsn", "", -1, "", "", kOdbcWaits)},
      {"SQL Server through FreeTDS",
       "Provider=SQLOLEDB.1;Password=x;Persist Security Info=True;User ID=sa;Initial Catalog=kvt;"
       "Data Source=server",
       kOdbcDrivers,
       Target("QODBC", "Driver={FreeTDS};Server=server;Database=kvt;UID=sa;PWD=x", "", -1, "", "",
              kOdbcWaits)},
      {"SQL Server with a port and a password needing braces",
       "Provider=SQLOLEDB.1;Password=\"a;b\";User ID=sa;Initial Catalog=kvt;Data Source=db.example,1433",
       kOdbcDrivers,
       Target("QODBC", "Driver={FreeTDS};Server=db.example;Port=1433;Database=kvt;UID=sa;PWD={a;b}", "", -1,
              "", "", kOdbcWaits)},
      {"SQL Server with Windows authentication",
       "Provider=SQLOLEDB.1;Integrated Security=SSPI;Persist Security Info=False;Initial Catalog=kvt;"
       "Data Source=server",
       kOdbcDrivers,
       {},
       "not supported on this platform"},
      {"SQL Server without FreeTDS",
       "Provider=SQLOLEDB.1;User ID=sa;Data Source=server",
       kNoOdbcDrivers,
       {},
       "FreeTDS"},
      {"Access file with an Access driver",
       "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=C:\\kvt.mdb;Persist Security Info=False", kOdbcDrivers,
       Target("QODBC", "Driver={MDBTools};DBQ=C:\\kvt.mdb", "", -1, "", "", kOdbcWaits)},
      {"Access file without an Access driver",
       "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=C:\\kvt.mdb;Persist Security Info=False",
       {"FreeTDS"},
       {},
       "Provider \"Microsoft.Jet.OLEDB.4.0\" (Microsoft Access files) needs an Access ODBC driver"},
      {"SQLite file", "Provider=SQLite;Data Source=/var/lib/kvt/kvt.db", kNoOdbcDrivers,
       Target("QSQLITE", "/var/lib/kvt/kvt.db", "", -1, "", "", "QSQLITE_BUSY_TIMEOUT=10000")},
      {"SQLite quoted file name, provider in lower case",
       "provider = sqlite ; data source=\"/tmp/a;b \"\"c\"\".db\"", kNoOdbcDrivers,
       Target("QSQLITE", "/tmp/a;b \"c\".db", "", -1, "", "", "QSQLITE_BUSY_TIMEOUT=10000")},
      {"MySQL with a timeout",
       "Provider=MSDASQL.1;Timeout=5;Extended Properties=\"Driver={MySQL ODBC 3.51 Driver};Database=kvt\"",
       kNoOdbcDrivers,
       Target("QMYSQL", "kvt", "", -1, "", "",
              "MYSQL_OPT_CONNECT_TIMEOUT=5;MYSQL_OPT_WRITE_TIMEOUT=15")},
      {"ODBC text with a timeout", "DSN=kvtdsn;timeout = 120", kNoOdbcDrivers,
       Target("QODBC", "kvtdsn;timeout = 120", "", -1, "", "",
              "SQL_ATTR_LOGIN_TIMEOUT=120;SQL_ATTR_CONNECTION_TIMEOUT=130")},
      {"SQLite keeps its busy timeout", "Provider=SQLite;Data Source=a.db;Timeout=5", kNoOdbcDrivers,
       Target("QSQLITE", "a.db", "", -1, "", "", "QSQLITE_BUSY_TIMEOUT=10000")},
      {"a timeout that is no number of seconds",
       "Provider=MSDASQL.1;Timeout=1m;Extended Properties=\"Driver={MySQL ODBC 3.51 Driver};Database=kvt\"",
       kNoOdbcDrivers,
       {},
       "The timeout \"1m\" in the connection string is not a number of seconds from 1 to 86400."},
      {"a timeout of 0",
       "Provider=MSDASQL.1;Timeout=0;Extended Properties=\"DSN=x\"",
       kNoOdbcDrivers,
       {},
       "\"0\""},
      {"SQLite without a file", "Provider=SQLite", kNoOdbcDrivers, {}, "names no database file"},
      {"MySQL with a bad port",
       "Provider=MSDASQL.1;Extended Properties=\"Driver={MySQL ODBC 3.51 Driver};Port=33o6;Database=kvt\"",
       kNoOdbcDrivers,
       {},
       "\"33o6\""},
      {"MSDASQL without a data source",
       "Provider=MSDASQL.1;Persist Security Info=False",
       kNoOdbcDrivers,
       {},
       "names no ODBC data source"},
      {"unknown provider",
       "Provider=Foo;Data Source=x",
       kNoOdbcDrivers,
       {},
       "Database provider \"Foo\" is not supported here. Use SQLite, MSDASQL (MySQL or ODBC), SQLOLEDB or "
       "Microsoft.Jet.OLEDB."},
      {"no provider and no ODBC text", "Data Source=x", kNoOdbcDrivers, {}, "names no database provider"},
      {"empty", "  ", kNoOdbcDrivers, {}, "The connection string is empty."},
  };
  for (const TTranslateCase& c : cases) {
    SCOPED_TRACE(c.name);
    const QString input = QString::fromUtf8(c.connectionString);
    // An error case passes only on a TDbError whose text contains the expected part. A normal
    // return is a failure, and any other exception leaves the loop and fails the test.
    if (c.error) {
      try {
        TranslateConnectionString(input, c.odbcDrivers);
        ADD_FAILURE() << "no error";
      } catch (const TDbError& e) {
        EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
      }
      continue;
    }
    // Only the seven fields set by Target are compared; timeoutSeconds and provider are checked in
    // the tests below.
    const TConnectionTarget target = TranslateConnectionString(input, c.odbcDrivers);
    EXPECT_EQ(target.driver, c.expected.driver);
    EXPECT_EQ(target.databaseName, c.expected.databaseName);
    EXPECT_EQ(target.host, c.expected.host);
    EXPECT_EQ(target.port, c.expected.port);
    EXPECT_EQ(target.user, c.expected.user);
    EXPECT_EQ(target.password, c.expected.password);
    EXPECT_EQ(target.connectOptions, c.expected.connectOptions);
  }
}

TEST(TranslateConnectionStringTest, TheTimeoutBoundsTheLockWait) {
  const QString mysql = QStringLiteral(
      "Provider=MSDASQL.1;Extended Properties=\"Driver={MySQL ODBC 3.51 Driver};Database=kvt\"");
  // Without a Timeout key the lock wait is 60 s, the same default as the connect waits.
  EXPECT_EQ(TranslateConnectionString(mysql, kNoOdbcDrivers).timeoutSeconds, 60);
  // The key is found even ahead of Provider, and 7 is taken as written.
  EXPECT_EQ(TranslateConnectionString(QStringLiteral("Timeout=7;") + mysql, kNoOdbcDrivers).timeoutSeconds,
            7);
}

TEST(TranslateConnectionStringTest, KeepsTheProviderAsWritten) {
  // Matching the provider ignores case, as the lower-case SQLite case shows, but the target keeps
  // it as written, version suffix included.
  EXPECT_EQ(TranslateConnectionString(QStringLiteral("Provider=SQLite;Data Source=a.db")).provider,
            QStringLiteral("SQLite"));
  EXPECT_EQ(
      TranslateConnectionString(QStringLiteral("Provider=MSDASQL.1;Extended Properties=\"Driver={MySQL ODBC "
                                               "3.51 Driver};Database=kvt\""))
          .provider,
      QStringLiteral("MSDASQL.1"));
}

// Password, PWD in any case and the Jet database password are masked, also inside Extended
// Properties. A quoted or braced value is masked whole with its quotes, while the outer quote of
// Extended Properties stays. An empty PWD stays empty, and a string with no password passes
// through unchanged.
TEST(MaskPasswordTest, HidesEveryPasswordValue) {
  const struct {
    const char* input;
    const char* expected;
  } cases[] = {
      {"Provider=SQLOLEDB.1;Password=x;User ID=sa", "Provider=SQLOLEDB.1;Password=****;User ID=sa"},
      {"Provider=MSDASQL.1;Extended Properties=\"Driver={MySQL ODBC 3.51 "
       "Driver};UID=root;PWD=secret;Option=3\"",
       "Provider=MSDASQL.1;Extended Properties=\"Driver={MySQL ODBC 3.51 "
       "Driver};UID=root;PWD=****;Option=3\""},
      {"Password=\"a;b\"\"c\";User ID=sa", "Password=****;User ID=sa"},
      {"Provider=MSDASQL.1;Extended Properties=\"DSN=x;pwd={p;w}}}\";User ID=me",
       "Provider=MSDASQL.1;Extended Properties=\"DSN=x;pwd=****\";User ID=me"},
      {"Extended Properties=\"Driver={MySQL};PWD=a\"\"b;UID=u\"",
       "Extended Properties=\"Driver={MySQL};PWD=****;UID=u\""},
      {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=a.mdb;Jet OLEDB:Database Password=abc",
       "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=a.mdb;Jet OLEDB:Database Password=****"},
      {"Extended Properties=\"UID=root;PWD=\"", "Extended Properties=\"UID=root;PWD=\""},
      {"Provider=SQLite;Data Source=/a/kvt.db", "Provider=SQLite;Data Source=/a/kvt.db"},
      // Text after the closing quote goes with the value, so the mask of a mask is the same.
      {"Password=\"x\"tail=1;User ID=sa", "Password=****;User ID=sa"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    // Each output is compared whole, so every other key and separator must be kept exactly as it
    // was.
    EXPECT_EQ(MaskPassword(QString::fromUtf8(c.input)), QString::fromUtf8(c.expected));
  }
}

// Nested values are masked level by level down to a bound, below which a nested value is masked
// whole; a quote left open stays open rather than gaining a closing one at each level.
TEST(MaskPasswordTest, DeepAndUnclosedValuesAreMaskedInTheirOwnShape) {
  // nested(n) gives "X=", then n unclosed "a={", then "PWD=x". At 3 levels the PWD inside is still
  // found and masked. From 4 levels on, the fourth a's value is masked whole, so 26 and 21843
  // levels give the same output as 4.
  const auto nested = [](int levels) { return "X=" + QString("a={").repeated(levels) + "PWD=x"; };
  // An unclosed brace or quote around a value leaves the output unclosed too, and a value that
  // opens with a single quote is masked to the end of the string.
  const struct {
    QString input;
    QString expected;
  } cases[] = {
      {"Extended Properties={DSN=x;PWD=secret", "Extended Properties={DSN=x;PWD=****"},
      {"Extended Properties=\"DSN=x;PWD='a;b", "Extended Properties=\"DSN=x;PWD=****"},
      {"A={B={C={PWD=x}}}}}}};U=u", "A={B={C={PWD=****}}}}}}};U=u"},
      {nested(3), "X=a={a={a={PWD=****"},
      {nested(4), "X=a={a={a={a=****"},
      {nested(26), "X=a={a={a={a=****"},     // 85 characters: ran a minute at 475 MB
      {nested(21843), "X=a={a={a={a=****"},  // 64 KB: overflowed the stack
  };
  for (const auto& c : cases) {
    // Only the first 60 characters go into the trace, since nested(21843) is 65536 characters
    // long.
    SCOPED_TRACE(c.input.left(60).toStdString());
    EXPECT_EQ(MaskPassword(c.input), c.expected);
  }
}

// Keys match in any case, with spaces around keys and values trimmed. A double-quoted value
// unescapes doubled quotes, a braced value loses its braces and a single-quoted one unescapes
// doubled single quotes; a missing key gives a null QString.
TEST(ConnectionStringValueTest, FindsUnquotedValuesByKeyInAnyCase) {
  const QString text = QStringLiteral(
      "Provider=MSDASQL.1; persist security info = False ;Extended Properties=\"Driver={MySQL ODBC 3.51 "
      "Driver};PWD=\"\"x\"\"\";Data Source='it''s'");
  EXPECT_EQ(ConnectionStringValue(text, QStringLiteral("PROVIDER")), QStringLiteral("MSDASQL.1"));
  EXPECT_EQ(ConnectionStringValue(text, QStringLiteral("Persist Security Info")), QStringLiteral("False"));
  EXPECT_EQ(ConnectionStringValue(text, QStringLiteral("extended properties")),
            QStringLiteral("Driver={MySQL ODBC 3.51 Driver};PWD=\"x\""));
  // The Extended Properties value is itself a connection string, so a second lookup reads the
  // Driver key inside it.
  EXPECT_EQ(ConnectionStringValue(ConnectionStringValue(text, QStringLiteral("Extended Properties")),
                                  QStringLiteral("Driver")),
            QStringLiteral("MySQL ODBC 3.51 Driver"));
  EXPECT_EQ(ConnectionStringValue(text, QStringLiteral("Data Source")), QStringLiteral("it's"));
  EXPECT_EQ(ConnectionStringValue(text, QStringLiteral("User ID")), QString());
}

}  // namespace
}  // namespace kvt
