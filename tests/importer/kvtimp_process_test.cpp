/*
 * Runs the built kvtimp as a child process through TKvtimpHome, a fresh data folder with its own
 * logs, private home and lock folder, and checks the exit code, the console lines, today's
 * activity log and the SQLite database left in that folder. Each test writes a configuration,
 * copies fixture logs renamed to the day the configuration selects, runs kvtimp one or more times,
 * then opens the database through Counts or Scalar. Tests that run kvtimp more than once rely on
 * the state earlier runs left in the folder, such as rows, tables or the lock folder.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <QRegularExpression>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/date_time.h"
#include "core/log_file_name.h"
#include "core/named_mutex.h"
#include "db/connection.h"
#include "importer/importer_settings.h"
#include "tests/importer/kvtimp_runner.h"

namespace kvt {
namespace {

using testing::TKvtimpHome;
using testing::TKvtimpResult;

// Counts returns one entry per name in this order, and tests index the result with ltSMTP, ltPOP3
// and the other log type constants, so this order must follow those constants.
const char* const kTables[] = {"smtp", "pop3", "antispam", "antivirus"};

QString Q(const std::string& text) { return QString::fromStdString(text); }

class KvtimpProcessTest : public ::testing::Test {
 protected:
  // FILENAME=YESTERDAY makes kvtimp pick the files named for the day before today, so fixtures are
  // copied under this day's names.
  TDay Yesterday() const { return LocalToday() - 1; }

  // A nightly configuration importing yesterday's logs of the log folder, plus extra lines.
  std::string NightlyConfig(const std::vector<std::string>& extraGeneral = {},
                            const std::vector<std::string>& moreSections = {}) {
    // Later entries of extraGeneral can repeat one of these keys, such as LOGTYPES or LOGBASEDIR,
    // and the tests expect the later value to take effect.
    std::vector<std::string> lines = {"[GENERAL]", "FILENAME=YESTERDAY", "LOGBASEDIR=" + home.LogFolder(),
                                      "LOGTYPES=SMTP POP3 AS AV", "IMPORTDETAILS=YES"};
    // Inserted before moreSections so the extra keys still fall under [GENERAL].
    lines.insert(lines.end(), extraGeneral.begin(), extraGeneral.end());
    lines.insert(lines.end(), moreSections.begin(), moreSections.end());
    // Every call writes over the same nightly.cfg, so a run only sees the configuration built just
    // before it.
    return home.WriteConfig("nightly.cfg", lines);
  }

  // Rows per log table of the default database; -1 for a missing table.
  std::vector<int> Counts() {
    // A new connection for each call reads the database as the last kvtimp run left it.
    Connection db;
    db.Open(home.DatabaseConnection(), ssSQLite);
    const QStringList tables = db.Tables();
    std::vector<int> counts;
    // -1 keeps a table kvtimp never created apart from an empty one, which counts 0.
    for (const char* table : kTables) {
      counts.push_back(
          tables.contains(table)
              ? db.Query(QStringLiteral("SELECT COUNT(*) FROM ") + table).rows.at(0).at(0).toInt()
              : -1);
    }
    return counts;
  }

  // Returns the first column of the first row, so sql must yield at least one row.
  QVariant Scalar(const QString& sql) {
    Connection db;
    db.Open(home.DatabaseConnection(), ssSQLite);
    return db.Query(sql).rows.at(0).at(0);
  }

  // A test that expects a run to stop before the import checks that kvt.db was never created.
  bool DatabaseExists() const { return std::filesystem::exists(home.DatabaseFile()); }

  TKvtimpHome home;
};

// Appended to failing expectations so the failure shows both streams of the run.
std::string Describe(const TKvtimpResult& r) {
  return "exit " + std::to_string(r.exitCode) + "\n" + r.output.toStdString() + r.errors.toStdString();
}

TEST_F(KvtimpProcessTest, UsageIsTheWholeOutputWithoutArguments) {
  // With no arguments kvtimp prints only its banner and usage and exits with 0.
  const TKvtimpResult r = home.Run({});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.output.toStdString(),
            "KVT Importer v0.1.30 - Jan 31 2007\n"
            "Copyright (c) Tavelin - mail server log analysis\n"
            "\n"
            "Usage: kvtimp [-c<filename> | -f<filename>] [Options]\n"
            "Options:\n"
            " -f<filename>  : log filename.\n"
            " -c<filename>  : config filename.\n"
            " -s<server>    : name of the server witch log refer to.\n"
            " -emptytables  : empty table before import.\n"
            " -details      : imports log details.\n"
            " -reimport     : imports again log files already imported.\n"
            " -dsn\"<dsn>\"   : ADO datasource specification.\n"
            " -dsnfile<filename> : ADO datasource specification read from a file (- : standard input).\n");
  // The usage line also reaches the activity log as an Info entry.
  EXPECT_NE(home.ActivityLog().find("[Info] Usage: kvtimp [-c<filename> | -f<filename>] [Options]"),
            std::string::npos);
}

TEST_F(KvtimpProcessTest, ArgumentsDecideUsageSettingsAndErrors) {
  const std::string config = NightlyConfig();
  const struct {
    const char* name;
    QStringList args;
    int exitCode;
    // HasLine splits the output on '\n' and compares whole lines, so a line must match exactly,
    // not as a prefix.
    std::vector<QString> lines;  // each printed as a whole line
  } cases[] = {
      {"help", {"/h"}, 0, {"Usage: kvtimp [-c<filename> | -f<filename>] [Options]"}},
      {"unknown argument", {"-z"}, 0, {"Usage: kvtimp [-c<filename> | -f<filename>] [Options]"}},
      {"emptytables with more",
       {"-emptytablesX", "-c" + Q(config)},
       0,
       {"Usage: kvtimp [-c<filename> | -f<filename>] [Options]"}},
      {"a file without log types",
       {"-fx"},
       1,
       {"# into server \"main\"", "# using SQLite syntax", "# Base log directory = \"\"",
        "ERROR:conflicting parameters. only SMTP,POP3,AS,AV."}},
      {"-x mssqlserver",
       {"-fx", "-xmssqlserver"},
       1,
       {"# using MSSQLServer syntax", "ERROR:conflicting parameters. only SMTP,POP3,AS,AV."}},
      {"-x Oracle is MySQL", {"-fx", "-xOracle"}, 1, {"# using MySQL syntax"}},
      {"-detailsX is a connection string", {"-fx", "-detailsX"}, 1, {"# Import log details = False"}},
      {"switches and server",
       {"-fx", "-details", "-emptytables", "-sbkp"},
       1,
       {"# into server \"bkp\"", "# Import log details = True", "# Empty tables before import = True",
        "# Use span log filenames = False", "# Asynchronous query import = False"}},
      {"-dsn keeps the sn",
       {"-c" + Q(config), "-dsnProvider=SQLite;Data Source=other.db"},
       1,
       {"ERROR:The connection string names no database provider (Provider=...). Use SQLite, MSDASQL (MySQL "
        "or "
        "ODBC), SQLOLEDB or Microsoft.Jet.OLEDB."}},
      {"missing configuration file", {"-cmissing.cfg"}, 1, {"ERROR:Unable to find \"missing.cfg\" file."}},
  };
  // Every case runs against the same data folder; none of them is expected to create the database.
  for (const auto& c : cases) {
    // Labels every failure below with the case's name.
    SCOPED_TRACE(c.name);
    const TKvtimpResult r = home.Run(c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << Describe(r);
    for (const QString& line : c.lines)
      EXPECT_TRUE(r.HasLine(line)) << line.toStdString() << "\n" << Describe(r);
    // No case may get as far as finishing an import.
    EXPECT_FALSE(r.output.contains("Done.")) << Describe(r);
  }
  // None of them reached a database.
  EXPECT_FALSE(DatabaseExists());
  // Run starts kvtimp in the data folder, so a relative Data Source such as other.db would be
  // created there.
  EXPECT_FALSE(std::filesystem::exists(home.Folder() + "other.db"));
}

// While the test holds kvtimp's named mutex, each run must fail on the lock whatever its session
// variables are, and only succeeds again once the mutex is released.
TEST_F(KvtimpProcessTest, SecondInstanceStopsWithoutTouchingTheDatabase) {
  home.CopyFixtureDay(Yesterday());
  std::filesystem::create_directories(home.LockFolder());
  // The same name and folder kvtimp locks, so this holds the lock file a run would take.
  NamedMutex running("Tavelin:KVTIMP", home.LockFolder());
  ASSERT_TRUE(running.TryLock());

  // Cron gives no session variables, a desktop gives its own: the lock is found all the same.
  testing::TTempDir elsewhere;
  struct Case {
    const char* name;
    std::vector<std::pair<QString, QString>> set;  // an empty value removes the variable
  };
  const Case cases[] = {
      {"as started by cron", {{"XDG_RUNTIME_DIR", ""}, {"XDG_STATE_HOME", ""}}},
      {"from a desktop session", {{"XDG_RUNTIME_DIR", Q(elsewhere.file("run"))}}},
      {"with another HOME", {{"HOME", Q(elsewhere.path().string())}, {"XDG_RUNTIME_DIR", ""}}},
  };
  // Made before the loop so the desktop case points XDG_RUNTIME_DIR at a folder that exists.
  std::filesystem::create_directories(elsewhere.file("run"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts from the home's environment so KVT_HOME and the private home are kept; only the
    // case's variables change.
    QProcessEnvironment env = home.Environment();
    for (const auto& [name, value] : c.set) {
      if (value.isEmpty())
        env.remove(name);
      else
        env.insert(name, value);
    }
    const TKvtimpResult r = home.Run({"-c" + Q(NightlyConfig())}, env);
    EXPECT_EQ(r.exitCode, 1);
    // The expected text is the errno value of EWOULDBLOCK followed by its strerror message.
    EXPECT_TRUE(r.output.contains("ERROR:System Error.  Code: " + QString::number(EWOULDBLOCK) + ".\n" +
                                  QString::fromUtf8(std::strerror(EWOULDBLOCK)) + "\n"))
        << Describe(r);
    // The lock is taken before the configuration is read, so a second instance never loads it.
    EXPECT_FALSE(r.output.contains("Loading config file")) << Describe(r);
  }
  EXPECT_FALSE(DatabaseExists());
  EXPECT_NE(home.ActivityLog().find("[Error] System Error.  Code: "), std::string::npos);

  // The same configuration now succeeds, which shows the failures above came from the held lock
  // alone.
  running.Unlock();  // the next run goes ahead
  EXPECT_EQ(home.Run({"-c" + Q(NightlyConfig())}).exitCode, 0);
}

// The first run creates the lock folder with mode 0700; a later run finding it open to all sets it
// back, and a symbolic link in its place makes the run fail before any lock file is written.
TEST_F(KvtimpProcessTest, TheLockFolderIsTheUsersOwn) {
  // Made by the first run; a folder that others could enter is closed again.
  home.CopyFixtureDay(Yesterday());
  const std::string folder = home.LockFolder();
  ASSERT_FALSE(std::filesystem::exists(folder));
  // The first pass (none) leaves the folder as the run creates it; the second opens it to everyone
  // before the run.
  for (const auto permissions : {std::filesystem::perms::none, std::filesystem::perms::all}) {
    // Skipped on the first pass because the folder does not exist yet.
    if (permissions != std::filesystem::perms::none) std::filesystem::permissions(folder, permissions);
    const TKvtimpResult r = home.Run({"-c" + Q(NightlyConfig())});
    EXPECT_EQ(r.exitCode, 0) << Describe(r);
    // owner_all is mode 0700.
    EXPECT_EQ(std::filesystem::status(folder).permissions(), std::filesystem::perms::owner_all);
    EXPECT_TRUE(std::filesystem::exists(folder + "/Tavelin_KVTIMP.lock"));
  }
  // A folder that is not one (a link to a place another user chose) is refused.
  std::filesystem::remove_all(folder);
  testing::TTempDir other;
  // The lock folder's path now leads into another temporary folder.
  std::filesystem::create_directory_symlink(other.path(), folder);
  const TKvtimpResult r = home.Run({"-c" + Q(NightlyConfig())});
  EXPECT_EQ(r.exitCode, 1);
  // The error names the lock file inside the linked path, and the link's target stays without a
  // lock file.
  EXPECT_TRUE(r.output.contains("Lock file: \"" + Q(folder) + "/Tavelin_KVTIMP.lock\"")) << Describe(r);
  EXPECT_FALSE(std::filesystem::exists(other.file("Tavelin_KVTIMP.lock")));
}

TEST_F(KvtimpProcessTest, NightlyRunCreatesMissingTablesAndImportsEveryType) {
  const std::vector<std::string> files = home.CopyFixtureDay(Yesterday());
  // The extra section holds two SQL lines; the count of marker below needs the table, which only
  // this section creates.
  const std::string config =
      NightlyConfig({}, {"[SQLBEFOREDELETEPOP3]", "CREATE TABLE marker", "(x INTEGER)"});

  // -sbkp sets the server name that every imported row must carry.
  const TKvtimpResult r = home.Run({"-c" + Q(config), "-sbkp"});
  ASSERT_EQ(r.exitCode, 0) << Describe(r);
  const QStringList expectedInOrder = {
      "Loading config file \"" + Q(config) + "\"",
      "# into server \"bkp\"",
      "# using SQLite syntax",
      "# Import log details = True",
      "# Base log directory = \"" + Q(home.LogFolder()) + "\"",
      "# YESTERDAY log file",
      "# Created table smtp",
      "# Created table pop3",
      "# Created table antispam",
      "# Created table antivirus",
      "SMTP:" + Q(files[ltSMTP]),
      "POP3:" + Q(files[ltPOP3]),
      "AS:" + Q(files[ltAntiSpam]),
      "AV:" + Q(files[ltAntiVirus]),
      "Done.",
  };
  const QStringList lines = r.Lines();
  // Each expected line is looked up from just after the previous match, so the order is checked
  // too; a missing line is reported and the scan goes on from the last match.
  qsizetype at = 0;
  for (const QString& line : expectedInOrder) {
    const qsizetype found = lines.indexOf(line, at);
    EXPECT_GE(found, 0) << "missing or out of order: " << line.toStdString() << "\n" << Describe(r);
    if (found >= 0) at = found + 1;
  }
  // The import time is printed as two-digit hours, minutes and seconds.
  EXPECT_TRUE(r.output.contains(QRegularExpression("\nTime to import log file = \\d\\d:\\d\\d:\\d\\d\n")));

  // The one run created all four tables and put rows in each.
  for (int count : Counts()) EXPECT_GT(count, 0);
  // Every smtp row must name server bkp and hold a non-empty lg_Log.
  EXPECT_EQ(
      Scalar("SELECT COUNT(*) FROM smtp WHERE lg_Server <> 'bkp' OR lg_Log IS NULL OR lg_Log = ''").toInt(),
      0);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM marker").toInt(), 0);  // the POP3 SQL ran
  EXPECT_NE(home.ActivityLog().find("[Info] Done."), std::string::npos);
}

// The first run imports the day once; each case then runs again over the same database and the
// same files, and every case must leave exactly one import's rows.
TEST_F(KvtimpProcessTest, SecondRunEmptiesPrunesOrSkips) {
  home.CopyFixtureDay(Yesterday());
  ASSERT_EQ(home.Run({"-c" + Q(NightlyConfig())}).exitCode, 0);
  const std::vector<int> once = Counts();

  // The fixture's rows are dated 2007: pruning by age removes all of them before the import.
  const struct {
    const char* name;
    std::vector<std::string> general;
    QStringList extraArgs;
    // With 1, a table must hold as many rows as after the first import.
    int factor;                // rows afterwards, in units of one import
    // The line whose log type prefix and day count must appear; without one, no line may contain
    // "Deleting".
    const char* deletingLine;  // nullptr: nothing is pruned by age
  } cases[] = {
      {"emptying wins over pruning", {"EMPTYTABLES=YES", "DELETEOLDERTHANDAYS=0"}, {}, 1, nullptr},
      {"empty tables from the command line", {}, {"-emptytables"}, 1, nullptr},
      {"prune older than 0 days",
       {"DELETEOLDERTHANDAYS=0"},
       {},
       1,
       "SMTP:Deleting log data older than 0 days."},
      // The files were imported already: nothing is added.
      {"prune keeps younger rows",
       {"DELETEOLDERTHANDAYS=100000"},
       {},
       1,
       "AV:Deleting log data older than 100000 days."},
      {"no pruning, nothing added", {"DELETEOLDERTHANDAYS=-1"}, {}, 1, nullptr},
  };
  // Cases build on each other: each starts from the rows the previous case left.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TKvtimpResult r = home.Run(QStringList{"-c" + Q(NightlyConfig(c.general))} + c.extraArgs);
    ASSERT_EQ(r.exitCode, 0) << Describe(r);
    // The tables already exist from the first run.
    EXPECT_FALSE(r.output.contains("# Created table")) << Describe(r);
    if (c.deletingLine)
      EXPECT_TRUE(r.HasLine(c.deletingLine)) << Describe(r);
    else
      EXPECT_FALSE(r.output.contains("Deleting")) << Describe(r);
    const std::vector<int> counts = Counts();
    // A pruning case ending with one import's rows shows that every row was removed and the day
    // imported again.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(counts[i], once[i] * c.factor) << kTables[i];
  }
}

// "Keep forever" written as a huge number of days must not wrap round to a day that deletes
// every row: the run stops before it touches the database.
TEST_F(KvtimpProcessTest, DaysReachingBeforeTheYear1AreRefusedAndRowsStay) {
  // One import first, so every case below can check that its rows stay.
  home.CopyFixtureDay(Yesterday());
  ASSERT_EQ(home.Run({"-c" + Q(NightlyConfig())}).exitCode, 0);
  const std::vector<int> once = Counts();
  // Day number of 1 January of the year 1, the oldest day a deletion may reach.
  const TDay oldest = EncodeDate(1, 1, 1);
  const struct {
    const char* days;
    bool refused;
  } cases[] = {
      {"999999999", true},
      {"2147483647", true},
      {"1000000", true},
      {nullptr, false},  // exactly back to 1 January of the year 1: allowed, and deletes nothing
  };
  for (const auto& c : cases) {
    // For the allowed case the count runs from today back to that day; for example, today minus
    // oldest days keeps the cutoff exactly at 1 January of the year 1.
    const std::string days = c.days ? c.days : std::to_string(LocalToday() - oldest);
    SCOPED_TRACE(days);
    const TKvtimpResult r =
        home.Run({"-c" + Q(NightlyConfig({"DELETEOLDERTHANDAYS=" + days, "LOGBASEDIR=/nonexistent/kvt"}))});
    if (c.refused) {
      EXPECT_EQ(r.exitCode, 1) << Describe(r);
      EXPECT_TRUE(r.HasLine(Q("ERROR:DELETEOLDERTHANDAYS=" + days +
                              " reaches before the year 1; a negative value keeps every row.")))
          << Describe(r);
      // A refused value is rejected before any deletion starts.
      EXPECT_FALSE(r.output.contains("Deleting")) << Describe(r);
    } else {
      // Deleting works; the missing log folder then ends the run.
      EXPECT_TRUE(r.HasLine(Q("SMTP:Deleting log data older than " + days + " days."))) << Describe(r);
      EXPECT_EQ(r.exitCode, 1) << Describe(r);
    }
    // Neither a refused value nor the oldest allowed cutoff removes a row.
    EXPECT_EQ(Counts(), once);
  }
}

// A log folder that exists but cannot be listed is an error, not a day without logs. The tests
// run as root, which lists a folder of mode 000 all the same: a file where the anti-spam
// subfolder should be fails for every user.
TEST_F(KvtimpProcessTest, ALogFolderThatCannotBeListedStopsTheRun) {
  // Only the SMTP fixture is copied; the anti-spam log of the day does not exist.
  home.CopyFixtureDay(Yesterday(), kLogTypeBitSMTP);
  // Span names make kvtimp list the antispam subfolder, here a regular file, which fails with
  // ENOTDIR.
  home.dir.write("logs/antispam", "a file, not a folder");
  const TKvtimpResult r = home.Run({"-c" + Q(NightlyConfig({"LOGTYPES=AS", "USELOGSPANNAMES=YES"}))});
  EXPECT_EQ(r.exitCode, 1) << Describe(r);
  EXPECT_TRUE(r.HasLine(Q("ERROR:Cannot list the log folder \"" + home.LogFolder() +
                          "antispam/\": " + std::strerror(ENOTDIR) + ".")))
      << Describe(r);
  EXPECT_FALSE(r.output.contains("No AS file found.")) << Describe(r);
  EXPECT_FALSE(r.output.contains("Done.")) << Describe(r);

  // A missing subfolder still means a day without such logs.
  std::filesystem::remove(home.LogFolder() + "antispam");
  const TKvtimpResult missing = home.Run({"-c" + Q(NightlyConfig({"LOGTYPES=AS", "USELOGSPANNAMES=YES"}))});
  EXPECT_EQ(missing.exitCode, 0) << Describe(missing);
  EXPECT_TRUE(missing.HasLine("No AS file found.")) << Describe(missing);

  if (geteuid() != 0) {  // an unreadable folder fails only where permissions hold
    // With mode 000 the log folder cannot be listed by a user that is not root.
    std::filesystem::permissions(home.LogFolder(), std::filesystem::perms::none);
    const TKvtimpResult locked =
        home.Run({"-c" + Q(NightlyConfig({"LOGTYPES=SMTP", "USELOGSPANNAMES=YES"}))});
    // Restored right after the run so the data folder is usable again, whatever the checks below
    // find.
    std::filesystem::permissions(home.LogFolder(), std::filesystem::perms::owner_all);
    EXPECT_EQ(locked.exitCode, 1) << Describe(locked);
    EXPECT_TRUE(locked.output.contains("ERROR:Cannot list the log folder")) << Describe(locked);
  }
}

TEST_F(KvtimpProcessTest, SpanFilesAreImportedInNameOrder) {
  // The day in the same undivided form as the fixture file's name.
  const std::string day = FormatDay(Yesterday(), "");
  const std::string smtp = testing::ReadFileBytes(KVT_FIXTURES_DIR "/day/s20070131.log");
  const std::string first = home.dir.write("logs/s" + day + "-01.log", smtp);
  // Spans of one day never hold the same lines; a file the same as one imported is skipped.
  const std::string second = home.dir.write("logs/s" + day + "-02.log", smtp + "\r\n");
  home.dir.write("logs/s" + day + "-123.log", smtp);  // not a span name of the pattern
  home.dir.write("logs/s" + day + ".log", smtp);      // the single file is not a span
  // A folder with a span name must be passed over like the files that do not match.
  std::filesystem::create_directories(home.LogFolder() + "s" + day + "-03.log");  // a folder

  const TKvtimpResult r = home.Run({"-c" + Q(NightlyConfig({"LOGTYPES=SMTP POP3", "USELOGSPANNAMES=YES"}))});
  ASSERT_EQ(r.exitCode, 0) << Describe(r);
  const QStringList lines = r.Lines();
  // The two spans must be imported one after the other, in name order, followed by the POP3
  // report.
  const qsizetype at = lines.indexOf("SMTP:" + Q(first));
  ASSERT_GE(at, 0) << Describe(r);
  EXPECT_EQ(lines.value(at + 1), "SMTP:" + Q(second));
  EXPECT_EQ(lines.value(at + 2), "No POP3 file found.");
  // Exactly two SMTP files are imported: neither the plain day file, nor the -123 file, nor the
  // folder.
  EXPECT_EQ(r.output.count("SMTP:"), 2) << Describe(r);

  // A TODAY run with span names and a missing base folder fails after printing which day it
  // imports.
  const TKvtimpResult missing = home.Run(
      {"-c" + Q(home.WriteConfig("span.cfg", {"[GENERAL]", "FILENAME=TODAY", "LOGTYPES=AV",
                                              "USELOGSPANNAMES=YES", "LOGBASEDIR=/nonexistent/kvt"}))});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_TRUE(missing.HasLine("# TODAY log file")) << Describe(missing);
  EXPECT_TRUE(missing.HasLine("ERROR:Directory \"/nonexistent/kvt/\" doesn't exists.")) << Describe(missing);
}

TEST_F(KvtimpProcessTest, RowsOfAnImportThatFailsHalfwayStay) {
  // SQLite imports one log type in one transaction; a failing second span file must not roll
  // back the rows of the first.
  const std::string day = FormatDay(Yesterday(), "");
  home.dir.write("logs/s" + day + "-01.log", testing::ReadFileBytes(KVT_FIXTURES_DIR "/day/s20070131.log"));
  const std::string broken = home.LogFolder() + "s" + day + "-02.log";
  // A dangling link with a span name: it is listed as a span but cannot be opened.
  std::filesystem::create_symlink(home.LogFolder() + "gone.log", broken);

  const TKvtimpResult r = home.Run({"-c" + Q(NightlyConfig({"LOGTYPES=SMTP", "USELOGSPANNAMES=YES"}))});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(r.HasLine("ERROR:Cannot open file \"" + Q(broken) + "\". No such file or directory"))
      << Describe(r);
  // The rows of the first span stay although the second span failed.
  EXPECT_GT(Counts()[ltSMTP], 0);
}

TEST_F(KvtimpProcessTest, OneNamedFileOfTheOnlyLogType) {
  const std::string file = KVT_FIXTURES_DIR "/day/p20070131.log";
  // FILENAME names one file by full path, and LOGTYPES allows only POP3.
  const TKvtimpResult r =
      home.Run({"-c" + Q(home.WriteConfig("one.cfg", {"[GENERAL]", "LOGTYPES=POP3", "FILENAME=" + file}))});
  ASSERT_EQ(r.exitCode, 0) << Describe(r);
  EXPECT_TRUE(r.HasLine("POP3:" + Q(file))) << Describe(r);
  const std::vector<int> counts = Counts();
  // 0 rather than -1: the smtp table exists, but no SMTP file was imported.
  EXPECT_EQ(counts[ltSMTP], 0);
  EXPECT_GT(counts[ltPOP3], 0);
}

TEST_F(KvtimpProcessTest, BadInputStopsTheRunAndKeepsImportedRows) {
  // 1 selects the SMTP bit alone.
  home.CopyFixtureDay(Yesterday(), 1);  // SMTP only: the POP3 log of the day is missing
  const std::string pop3File = home.LogFolder() + "p" + FormatDay(Yesterday(), "") + ".log";
  const struct {
    const char* name;
    std::vector<std::string> lines;
    QString error;
  } cases[] = {
      {"unknown key",
       {"[GENERAL]", "FILENAME=YESTERDAY", "COLOR=red"},
       "ERROR:Unknown \"COLOR=red\" in configuration at line #2."},
      {"bad syntax", {"[GENERAL]", "SQLSYNTAX=Oracle"}, "ERROR:SQLSyntax: Invalid value."},
      {"bad number", {"[STATS]", "PORT=smtp"}, "ERROR:'smtp' is not a valid integer value"},
      {"unknown provider; the password never shows",
       {"[GENERAL]", "DSN=Provider=Bogus;User ID=kvt;Password=hunter2", "FILENAME=TODAY", "LOGTYPES=SMTP"},
       "ERROR:Database provider \"Bogus\" is not supported here. Use SQLite, MSDASQL (MySQL or ODBC), "
       "SQLOLEDB "
       "or Microsoft.Jet.OLEDB."},
      {"missing log file after an imported one",
       {"[GENERAL]", "FILENAME=YESTERDAY", "LOGBASEDIR=" + home.LogFolder(), "LOGTYPES=SMTP POP3"},
       "ERROR:Cannot open file \"" + Q(pop3File) + "\". No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case writes over the same bad.cfg.
    const TKvtimpResult r = home.Run({"-c" + Q(home.WriteConfig("bad.cfg", c.lines))});
    EXPECT_EQ(r.exitCode, 1) << Describe(r);
    EXPECT_TRUE(r.HasLine(c.error)) << Describe(r);
    EXPECT_FALSE(r.output.contains("Done.")) << Describe(r);
  }
  // The connection string's password must not reach the activity log, even in the failing provider
  // case.
  EXPECT_EQ(home.ActivityLog().find("hunter2"), std::string::npos);
  const std::vector<int> counts = Counts();
  // These rows come from the last case, which imported SMTP before the POP3 file failed.
  EXPECT_GT(counts[ltSMTP], 0);  // imported before the POP3 file failed
  EXPECT_EQ(counts[ltPOP3], 0);
}

// A huge value (a 900 KB FILENAME or LOGBASEDIR) is quoted as configuration lines are: up to 200
// characters, on the console and in the activity log.
TEST_F(KvtimpProcessTest, HugeValuesAreQuotedWithinBounds) {
  // A path longer than the system accepts, so opening or listing it fails with "File name too
  // long".
  const std::string huge = home.LogFolder() + std::string(900 * 1024, 'n');
  // The first 200 characters of the whole path, including the log folder prefix, then "...".
  const QString quoted = Q(huge.substr(0, 200)) + "...";
  const struct {
    const char* name;
    std::vector<std::string> lines;
    QString error;
  } cases[] = {
      {"a log file", {"FILENAME=" + huge}, "ERROR:Cannot open file \"" + quoted + "\". File name too long"},
      {"a log folder",
       {"FILENAME=YESTERDAY", "LOGBASEDIR=" + huge},
       "ERROR:Cannot open file \"" + quoted + "\". File name too long"},
      {"a log folder of span files",
       {"FILENAME=YESTERDAY", "USELOGSPANNAMES=YES", "LOGBASEDIR=" + huge},
       "ERROR:Cannot list the log folder \"" + quoted + "\": File name too long."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> lines = {"[GENERAL]", "LOGTYPES=SMTP"};
    lines.insert(lines.end(), c.lines.begin(), c.lines.end());
    const TKvtimpResult r = home.Run({"-c" + Q(home.WriteConfig("huge.cfg", lines))});
    EXPECT_EQ(r.exitCode, 1);
    // The failure message is cut so that it does not print the huge value in full.
    EXPECT_TRUE(r.HasLine(c.error)) << Describe(r).substr(0, 2000);
    // Every console line must stay under 300 characters, so no line prints the value in full.
    for (const QString& line : r.Lines()) EXPECT_LT(line.size(), 300) << line.left(300).toStdString();
  }
  // The activity log is written in CR LF lines; more than three of them show the errors were
  // logged.
  const QStringList logged = QString::fromStdString(home.ActivityLog()).split("\r\n");
  EXPECT_GT(logged.size(), 3);
  for (const QString& line : logged) EXPECT_LT(line.size(), 300) << line.left(300).toStdString();
}

// A value nested level in level once took minutes and gigabytes to mask for the error message,
// and a long one overflowed the stack.
TEST_F(KvtimpProcessTest, DeeplyNestedValuesInTheConfigurationEndWithTheUsualError) {
  for (const char* file : {"nested-values-85-bytes.cfg", "unclosed-braces-64-kb.cfg"}) {
    SCOPED_TRACE(file);
    const TKvtimpResult r = home.Run({"-c" KVT_FIXTURES_DIR "/fuzz/kvtimp_config/" + QString(file)});
    EXPECT_EQ(r.exitCode, 1) << Describe(r);
    EXPECT_TRUE(r.HasLine("ERROR:Unknown \"X=a={a={a={a=****\" in configuration at line #1.")) << Describe(r);
  }
}

}  // namespace
}  // namespace kvt
