/*
 * Checks how ReadCommandLine turns an argument list into TImporterSettings, and when it refuses to
 * run. Also checks how EffectiveConnectionString picks the database to open. Each table-driven
 * test builds fresh settings for every case, so no case sees another's values, and SCOPED_TRACE
 * labels a failing case by its name. The -dsnfile test writes its files into a temporary folder
 * that lives for the whole test, because their paths are passed inside the arguments.
 */
#include "importer/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/kvt_error.h"
#include "tests/support/temp_dir.h"

namespace kvt {
namespace {

// A false return means usage is shown instead of an import. That happens with no arguments, with a
// help switch even after a config, with an unknown option or a lone dash, with neither -f nor -c,
// and with -f that has nothing after it. The last two cases show that -emptytables and -reimport
// match only as whole arguments, so a trailing X makes them unknown.
TEST(CommandLineTest, UsageInsteadOfARun) {
  const struct {
    const char* name;
    std::vector<std::string> args;
  } cases[] = {
      {"no arguments", {}},
      {"help", {"/h"}},
      {"help with text, after a config", {"-cx.cfg", "/help"}},
      {"unknown option", {"-z", "-cx.cfg"}},
      {"a lone dash", {"-", "-cx.cfg"}},
      {"options without log or config file", {"-details", "-smail", "-xmysql"}},
      {"empty log file value", {"-f"}},
      {"-emptytables is recognised whole only", {"-emptytablesX", "-cx.cfg"}},
      {"-reimport is recognised whole only", {"-reimportX", "-cx.cfg"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TImporterSettings settings;
    EXPECT_FALSE(ReadCommandLine(c.args, settings));
  }
}

// Settings a row does not touch keep the defaults: empty log, config and connection strings,
// server "main", SQLite syntax and every flag off. The -detailsX and -dsnMyDb rows show that an
// argument which is not a whole known switch is read as -d, with the rest of it as the connection
// string.
TEST(CommandLineTest, ArgumentsGiveSettings) {
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string logFile;
    std::string configFile;
    std::string serverName;
    std::string connectionString;
    TSQLSyntax syntax;
    bool emptyTables;
    bool importDetails;
    // Defaulted so that only the -reimport row has to give it; the other rows leave it out and it
    // stays false.
    bool reimport = false;
  } cases[] = {
      {"log file only",
       {"-fC:/logs/s20070131.log"},
       "C:/logs/s20070131.log",
       "",
       "main",
       "",
       ssSQLite,
       false,
       false},
      {"config and server", {"-cnightly.cfg", "-sbkp"}, "", "nightly.cfg", "bkp", "", ssSQLite, false, false},
      {"switches", {"-fTODAY", "-emptytables", "-details"}, "TODAY", "", "main", "", ssSQLite, true, true},
      {"-reimport", {"-cx.cfg", "-reimport"}, "", "x.cfg", "main", "", ssSQLite, false, false, true},
      {"-detailsX falls through to -d",
       {"-fx", "-detailsX"},
       "x",
       "",
       "main",
       "etailsX",
       ssSQLite,
       false,
       false},
      {"-dsn keeps the sn", {"-fx", "-dsnMyDb"}, "x", "", "main", "snMyDb", ssSQLite, false, false},
      {"-d takes everything after it",
       {"-fx", "-dProvider=SQLite;Data Source=a b.db"},
       "x",
       "",
       "main",
       "Provider=SQLite;Data Source=a b.db",
       ssSQLite,
       false,
       false},
      {"-d with a path that is not UTF-8 names its bytes",
       {"-fx", "-dProvider=SQLite;Data Source=/x/caf\xE9/kvt.db"},
       "x",
       "",
       "main",
       "Provider=SQLite;Data Source=file:///x/caf%E9/kvt.db",
       ssSQLite,
       false,
       false},
      {"-x mssqlserver in any case",
       {"-fx", "-xmssqlserver"},
       "x",
       "",
       "main",
       "",
       ssMSSQLServer,
       false,
       false},
      {"-x msaccess trimmed", {"-fx", "-x MSAccess "}, "x", "", "main", "", ssMSAccess, false, false},
      {"-x sqlite", {"-fx", "-xSQLite"}, "x", "", "main", "", ssSQLite, false, false},
      {"-x unknown is MySQL", {"-fx", "-xOracle"}, "x", "", "main", "", ssMySQL, false, false},
      {"-x empty is MySQL", {"-fx", "-x"}, "x", "", "main", "", ssMySQL, false, false},
      {"a later value wins", {"-fa", "-fb", "-sone", "-stwo"}, "b", "", "two", "", ssSQLite, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TImporterSettings settings;
    // ASSERT_TRUE returns from the whole test on a refusal, so the fields of a run that never
    // parsed are not compared and the later cases do not run.
    ASSERT_TRUE(ReadCommandLine(c.args, settings));
    EXPECT_EQ(settings.logFile, c.logFile);
    EXPECT_EQ(settings.configFile, c.configFile);
    EXPECT_EQ(settings.serverName, c.serverName);
    EXPECT_EQ(settings.connectionString, c.connectionString);
    EXPECT_EQ(settings.syntax, c.syntax);
    EXPECT_EQ(settings.emptyTables, c.emptyTables);
    EXPECT_EQ(settings.importDetails, c.importDetails);
    EXPECT_EQ(settings.reimport, c.reimport);
  }
}

// -dsnfile keeps the connection string, and its password, out of the arguments.
TEST(CommandLineTest, DsnFileReadsTheConnectionString) {
  // The folder and the dsn file outlive all three cases, which pass the file's path straight after
  // -dsnfile with no space.
  testing::TTempDir dir;
  // The trailing newline is not in the expected connection string, so reading the file drops it.
  const std::string file = dir.write("dsn", "Provider=MSDASQL.1;UID=kvt;PWD=s3cret\n");
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string connectionString;
  } cases[] = {
      {"from the file", {"-cx.cfg", "-dsnfile" + file}, "Provider=MSDASQL.1;UID=kvt;PWD=s3cret"},
      {"a later -d wins", {"-cx.cfg", "-dsnfile" + file, "-dDSN=mail"}, "DSN=mail"},
      {"a later -dsnfile wins", {"-cx.cfg", "-dDSN=mail", "-dsnfile" + file}, "Provider=MSDASQL.1;UID=kvt;PWD=s3cret"},
  };
  // Whichever of -d and -dsnfile comes last in the list decides the connection string, in either
  // order.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TImporterSettings settings;
    ASSERT_TRUE(ReadCommandLine(c.args, settings));
    EXPECT_EQ(settings.connectionString, c.connectionString);
  }
  // A missing file and an empty file are both errors. ReadCommandLine throws TError for them
  // instead of returning false, and the message starts with "-dsnfile: ".
  for (const std::string& bad : {dir.file("missing"), dir.write("empty", "")}) {
    SCOPED_TRACE(bad);
    TImporterSettings settings;
    try {
      ReadCommandLine({"-cx.cfg", "-dsnfile" + bad}, settings);
      // Reached only when nothing was thrown; ADD_FAILURE lets the loop go on to the other file.
      ADD_FAILURE() << "no error";
    } catch (const TError& e) {
      // rfind starting at 0 can only match at position 0, so this checks the prefix; 0u matches
      // the size_t it returns.
      EXPECT_EQ(std::string(e.what()).rfind("-dsnfile: ", 0), 0u) << e.what();
    }
  }
}

TEST(CommandLineTest, DefaultConnectionIsTheSqliteFileInTheDataFolder) {
  TImporterSettings settings;
  // With no connection string set, the default is kvt.db in the given data folder, which is passed
  // with its trailing slash; any connection string that is set comes back unchanged.
  EXPECT_EQ(EffectiveConnectionString(settings, "/srv/kvt/"), "Provider=SQLite;Data Source=/srv/kvt/kvt.db");
  settings.connectionString = "DSN=mail";
  EXPECT_EQ(EffectiveConnectionString(settings, "/srv/kvt/"), "DSN=mail");
}

}  // namespace
}  // namespace kvt
