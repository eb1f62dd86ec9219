/*
 * Runs kvtimp as a separate process against a fresh temporary home and its default SQLite
 * database, then checks the log tables and the imports ledger. Each test writes a configuration,
 * runs kvtimp through Nightly or home.Run, and snapshots the tables with Rows. The snapshot is
 * compared with an earlier one, or with a second clean home that was given the same logs in a
 * single run. Rows and Scalar each open their own Connection after kvtimp has exited, so they read
 * only what the process left in the database. The ledger is read through im_State, im_LogType and
 * im_AI to tell finished, unfinished and replaced imports apart.
 */
#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "bench/log_generator.h"
#include "core/date_time.h"
#include "core/log_file_name.h"
#include "db/connection.h"
#include "db/table_statements.h"
#include "importer/stats_report.h"
#include "tests/importer/kvtimp_runner.h"
#include "tests/importer/table_rows.h"

namespace kvt {
namespace {

using testing::TKvtimpHome;
using testing::TKvtimpResult;

QString Q(const std::string& text) { return QString::fromStdString(text); }

// Appended to failing assertions so that the exit code, standard output and standard error of the
// run appear in the test log.
std::string Describe(const TKvtimpResult& r) {
  return "exit " + std::to_string(r.exitCode) + "\n" + r.output.toStdString() + r.errors.toStdString();
}

// "<file> was imported on <yyyy-mm-dd hh:nn:ss> (<n> rows); it is not imported again."
QRegularExpression SkipLine(const std::string& file) {
  // The file name is escaped so that dots and slashes in the path match literally. MultilineOption
  // lets ^ and $ anchor at each output line. Capture group 1 is the row count, which the first
  // test sums.
  return QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(Q(file)) +
                            QStringLiteral(" was imported on \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d "
                                           "\\((\\d+) rows\\); it is not imported again\\.$"),
                            QRegularExpression::MultilineOption);
}

// kvtimp runs of yesterday's logs into the default SQLite database of a data folder.
class KvtimpLedgerTest : public ::testing::Test {
 protected:
  // This is the day that FILENAME=YESTERDAY selects, so fixtures are copied under this date for
  // kvtimp to find them.
  static TDay Yesterday() { return LocalToday() - 1; }

  // Extra lines follow IMPORTDETAILS=YES. Lines without a section header of their own therefore
  // fall under [GENERAL], while lines such as [STATS] open their own section.
  static std::string Config(const TKvtimpHome& home, const std::vector<std::string>& extra = {}) {
    std::vector<std::string> lines = {"[GENERAL]", "FILENAME=YESTERDAY", "LOGBASEDIR=" + home.LogFolder(),
                                      "LOGTYPES=SMTP POP3 AS AV", "IMPORTDETAILS=YES"};
    lines.insert(lines.end(), extra.begin(), extra.end());
    return home.WriteConfig("nightly.cfg", lines);
  }

  // The configuration is rewritten on every call, so each run can carry different extra lines or
  // arguments.
  static TKvtimpResult Nightly(const TKvtimpHome& home, const QStringList& args = {},
                               const std::vector<std::string>& extra = {}) {
    return home.Run(QStringList{"-c" + Q(Config(home, extra))} + args);
  }

  // Returns a map from table name to rows. Two snapshots are equal only if every table holds the
  // same rows.
  static std::map<std::string, QStringList> Rows(const TKvtimpHome& home) {
    Connection db;
    db.Open(home.DatabaseConnection(), ssSQLite);
    return testing::LogTableRows(db);
  }

  // Returns the first column of the first row. The at calls throw if the query returns no rows.
  static QVariant Scalar(const TKvtimpHome& home, const QString& sql) {
    Connection db;
    db.Open(home.DatabaseConnection(), ssSQLite);
    return db.Query(sql).rows.at(0).at(0);
  }

  // Each TEST_F gets a new, empty home, so no ledger or database carries over between tests.
  TKvtimpHome home;
};

TEST_F(KvtimpLedgerTest, ASecondRunOfTheSameLogsStoresNothingAndSaysSo) {
  const std::vector<std::string> files = home.CopyFixtureDay(Yesterday());
  testing::WriteReportsWithoutLookups(home);
  // The [STATS] section makes kvtimp write the day's report. The second run must leave that report
  // byte for byte as it was.
  const std::vector<std::string> stats = {"[STATS]", "LOGTYPES=SMTP POP3 AS AV"};
  const TKvtimpResult first = Nightly(home, {}, stats);
  ASSERT_EQ(first.exitCode, 0) << Describe(first);
  const auto once = Rows(home);
  const std::string report = testing::ReadFileBytes(ReportFileName(home.Folder(), LocalToday()));
  ASSERT_FALSE(report.empty());

  const TKvtimpResult second = Nightly(home, {}, stats);
  ASSERT_EQ(second.exitCode, 0) << Describe(second);
  EXPECT_TRUE(second.HasLine("Done."));
  long long skippedRows = 0;
  // Every fixture file needs its own skip line in the output and its own entry in the activity
  // log.
  for (const std::string& file : files) {
    const QRegularExpressionMatch match = SkipLine(file).match(second.output);
    ASSERT_TRUE(match.hasMatch()) << file << "\n" << Describe(second);
    skippedRows += match.captured(1).toLongLong();
    EXPECT_NE(home.ActivityLog().find(file + " was imported on "), std::string::npos);
  }
  long long stored = 0;
  for (const auto& [table, rows] : once) stored += rows.size();
  // The row counts named in the skip lines must add up to the rows stored across all tables. For
  // example, 40 + 10 + 5 + 5 skipped rows must match 60 stored rows.
  EXPECT_EQ(skippedRows, stored);
  EXPECT_EQ(Rows(home), once);
  EXPECT_EQ(testing::ReadFileBytes(ReportFileName(home.Folder(), LocalToday())), report);
  // Four records, one per log type. The second run added none.
  EXPECT_EQ(Scalar(home, "SELECT COUNT(*) FROM imports WHERE im_State='done' AND im_Program='kvtimp'").toInt(), 4);
}

TEST_F(KvtimpLedgerTest, ReimportStoresTheRowsOnceAsNewImports) {
  home.CopyFixtureDay(Yesterday());
  ASSERT_EQ(Nightly(home).exitCode, 0);
  const auto once = Rows(home);
  const int lastKey = Scalar(home, "SELECT MAX(lg_AI) FROM smtp").toInt();

  // Both ways of forcing a reimport run in turn against the same database, the second after the
  // first.
  for (const auto& [name, args, extra] :
       {std::tuple<const char*, QStringList, std::vector<std::string>>{"-reimport", {"-reimport"}, {}},
        {"REIMPORT=YES", {}, {"REIMPORT=YES"}}}) {
    SCOPED_TRACE(name);
    const int before = Scalar(home, "SELECT MAX(im_AI) FROM imports").toInt();
    const TKvtimpResult again = Nightly(home, args, extra);
    ASSERT_EQ(again.exitCode, 0) << Describe(again);
    EXPECT_FALSE(again.output.contains("it is not imported again")) << Describe(again);
    EXPECT_EQ(Rows(home), once);
    // SQLite hands the keys of deleted top rows out again (MariaDB does not: see the MySQL test);
    // the ledger's records are new ones.
    EXPECT_GT(Scalar(home, "SELECT MIN(im_AI) FROM imports").toInt(), before);
    EXPECT_EQ(Scalar(home, "SELECT COUNT(*) FROM imports").toInt(), 4);
    // The SMTP rows are deleted and stored again in the same number. Because SQLite reuses the
    // keys of deleted top rows, the largest key comes out unchanged.
    EXPECT_EQ(Scalar(home, "SELECT MAX(lg_AI) FROM smtp").toInt(), lastKey);
  }
}

TEST_F(KvtimpLedgerTest, ALogThatGrewIsCountedOnce) {
  const std::string whole = testing::ReadFileBytes(KVT_FIXTURES_DIR "/day/s20070131.log");
  const std::string path = "logs/" + LogFileName(ltSMTP, kSpanNone, Yesterday());
  // The morning's run saw the log up to a line in its middle.
  const std::size_t cut = whole.find("\r\n", whole.size() / 2) + 2;
  home.dir.write(path, whole.substr(0, cut));
  ASSERT_EQ(Nightly(home, {}, {"LOGTYPES=SMTP"}).exitCode, 0);
  const int morningRows = Scalar(home, "SELECT COUNT(*) FROM smtp").toInt();
  EXPECT_GT(morningRows, 0);

  home.dir.write(path, whole);
  const TKvtimpResult night = Nightly(home, {}, {"LOGTYPES=SMTP"});
  ASSERT_EQ(night.exitCode, 0) << Describe(night);
  EXPECT_TRUE(night.output.contains("SMTP:Deleting the rows of the import of")) << Describe(night);

  // A separate home imports the whole log in a single run. The grown log must end with exactly
  // these rows and only one ledger record.
  TKvtimpHome clean;
  clean.dir.write(path, whole);
  ASSERT_EQ(Nightly(clean, {}, {"LOGTYPES=SMTP"}).exitCode, 0);
  EXPECT_EQ(Rows(home), Rows(clean));
  EXPECT_EQ(Scalar(home, "SELECT COUNT(*) FROM imports").toInt(), 1);
}

TEST_F(KvtimpLedgerTest, ADatabaseOfAnOlderKvtGetsTheLedgerAndWorksAtOnce) {
  home.CopyFixtureDay(Yesterday());
  {
    Connection db;
    db.Open(home.DatabaseConnection(), ssSQLite);
    // Only the log tables are created, not the ledger, so kvtimp must add the ledger without
    // recreating any log table.
    for (int logType = 0; logType < kLogTypeCount; ++logType)
      for (const QString& sql : CreateLogTableStatements(ssSQLite, TLogType(logType))) db.Execute(sql);
  }
  const TKvtimpResult first = Nightly(home);
  ASSERT_EQ(first.exitCode, 0) << Describe(first);
  EXPECT_FALSE(first.output.contains("# Created table")) << Describe(first);
  EXPECT_EQ(Scalar(home, "SELECT COUNT(*) FROM imports WHERE im_State='done'").toInt(), 4);
  const auto once = Rows(home);
  const TKvtimpResult second = Nightly(home);
  ASSERT_EQ(second.exitCode, 0) << Describe(second);
  // On the second run all four logs are recognised as already imported.
  EXPECT_EQ(second.output.count("it is not imported again."), 4) << Describe(second);
  EXPECT_EQ(Rows(home), once);
}

// A log imported by name, changed in place (its last line deleted, as the import errors dialog
// invites, or cut to half), is stored once: as it is now. -reimport leaves it once too; a copy
// under another name is skipped and names the file imported.
TEST_F(KvtimpLedgerTest, ALogChangedInPlaceReplacesItsEarlierImport) {
  const std::string whole = testing::ReadFileBytes(KVT_FIXTURES_DIR "/day/s20070131.log");
  const std::string file = home.dir.write("logs/s20070131.log", whole);
  // Imports only the named file, through a configuration that has SMTP alone.
  const auto importFile = [](const TKvtimpHome& into, const std::string& name, const QStringList& args = {}) {
    return into.Run(
        QStringList{"-c" + Q(into.WriteConfig("one.cfg", {"[GENERAL]", "LOGTYPES=SMTP", "IMPORTDETAILS=YES",
                                                          "FILENAME=" + name}))} +
        args);
  };
  // Gives the rows that a single import of this content leaves in a fresh home, for use as the
  // expected result.
  const auto onceImported = [&](const std::string& content) {
    TKvtimpHome clean;
    importFile(clean, clean.dir.write("logs/s20070131.log", content));
    return Rows(clean);
  };
  ASSERT_EQ(importFile(home, file).exitCode, 0);

  // The search starts three bytes from the end, which skips the file's final CRLF. It therefore
  // finds the end of the next-to-last line, and +2 keeps that line's CRLF. For a 1000-byte file, a
  // hit at 950 keeps 952 bytes.
  const std::size_t lastLine = whole.rfind("\r\n", whole.size() - 3) + 2;
  const std::string withoutLastLine = whole.substr(0, lastLine);
  const std::string half = whole.substr(0, whole.find("\r\n", whole.size() / 2) + 2);
  // The cases run in order on the same database, so the half-length content replaces the import of
  // the content with the last line removed.
  for (const auto& [name, content] :
       {std::pair<const char*, std::string>{"its last line deleted", withoutLastLine},
        {"cut to half", half}}) {
    SCOPED_TRACE(name);
    home.dir.write("logs/s20070131.log", content);
    const TKvtimpResult again = importFile(home, file);
    ASSERT_EQ(again.exitCode, 0) << Describe(again);
    EXPECT_TRUE(again.output.contains("SMTP:Deleting the rows of the import of \"" + Q(file) + "\""))
        << Describe(again);
    const auto expected = onceImported(content);
    EXPECT_EQ(Rows(home), expected);
    EXPECT_EQ(Scalar(home, "SELECT COUNT(*) FROM imports").toInt(), 1);

    const TKvtimpResult forced = importFile(home, file, {"-reimport"});
    ASSERT_EQ(forced.exitCode, 0) << Describe(forced);
    EXPECT_EQ(Rows(home), expected);
    EXPECT_EQ(Scalar(home, "SELECT COUNT(*) FROM imports").toInt(), 1);
  }

  // The copy has the same content as the file's current state under a different name. It is
  // skipped once, with a message that names the file already imported.
  const std::string copy = home.dir.write("logs/copy.log", half);
  const TKvtimpResult copied = importFile(home, copy);
  ASSERT_EQ(copied.exitCode, 0) << Describe(copied);
  EXPECT_EQ(
      copied.output.count(QRegularExpression(
          "^" +
              QRegularExpression::escape(Q(copy) + " is the same log as \"" + Q(file) + "\", imported on ") +
              "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d \\(\\d+ rows\\); it is not imported again\\.$",
          QRegularExpression::MultilineOption)),
      1)
      << Describe(copied);
  EXPECT_EQ(Rows(home), onceImported(half));
}

// The log folder's name is not UTF-8 (a Latin-1 "Z\xfcrich"): the file is known again on the
// next runs, and its ledger record keeps the name's bytes.
TEST_F(KvtimpLedgerTest, ALogInAFolderNamedInLatin1IsImportedOnce) {
  const std::string folder = home.Folder() + "Z\xfcrich/";
  home.dir.write("Z\xfcrich/" + LogFileName(ltSMTP, kSpanNone, Yesterday()),
                 testing::ReadFileBytes(KVT_FIXTURES_DIR "/day/s20070131.log"));
  const std::string config = home.WriteConfig(
      "latin1.cfg", {"[GENERAL]", "FILENAME=YESTERDAY", "LOGBASEDIR=" + folder, "LOGTYPES=SMTP"});
  std::optional<std::map<std::string, QStringList>> once;
  for (int run = 1; run <= 3; ++run) {
    SCOPED_TRACE(run);
    const TKvtimpResult r = home.Run({"-c" + QString::fromLocal8Bit(config.c_str())});
    ASSERT_EQ(r.exitCode, 0) << Describe(r);
    // Only the first run imports; runs two and three must both print a skip line.
    EXPECT_EQ(r.output.contains("it is not imported again."), run > 1) << Describe(r);
    if (!once) once = Rows(home);
    EXPECT_EQ(Rows(home), *once);
  }
  EXPECT_GT(once->at("smtp").size(), 0);
  EXPECT_EQ(Scalar(home,
                   "SELECT COUNT(*) FROM imports WHERE im_FileName LIKE '%Z\\xFCrich/s%' AND "
                   "im_Fingerprint<>'' AND im_FileSize>0")
                .toInt(),
            1);
}

// A log that cannot be read fails with its own error and leaves no record of an import.
TEST_F(KvtimpLedgerTest, ALogThatCannotBeReadIsNeverImportedUnchecked) {
  // The first path does not exist and the second is a folder. Both must fail at opening the file.
  for (const std::string& file : {home.LogFolder() + "missing.log", home.Folder()}) {
    SCOPED_TRACE(file);
    const TKvtimpResult r =
        home.Run({"-c" + Q(home.WriteConfig("one.cfg", {"[GENERAL]", "LOGTYPES=SMTP", "FILENAME=" + file}))});
    // Exit code 1, an error line naming the file, and no ledger record for either path.
    EXPECT_EQ(r.exitCode, 1) << Describe(r);
    EXPECT_TRUE(r.output.contains(
        QRegularExpression("^ERROR:Cannot open file \"" + QRegularExpression::escape(Q(file)) + "\"\\. ",
                           QRegularExpression::MultilineOption)))
        << Describe(r);
    EXPECT_EQ(Scalar(home, "SELECT COUNT(*) FROM imports").toInt(), 0);
  }
}

// A file named on the command line is filed under the days its rows cover, not the run's day.
TEST_F(KvtimpLedgerTest, ALogNamedOnTheCommandLineIsFiledUnderItsOwnDays) {
  const std::string whole = testing::ReadFileBytes(KVT_FIXTURES_DIR "/day/s20070131.log");
  // The second half of the day moved to the next: a log spanning two days.
  const std::size_t middle = whole.find("\r\n", whole.size() / 2) + 2;
  std::string spanning = whole.substr(middle);
  // 16 is the length of "Wed, 31 Jan 2007". The replacement does not contain the searched text, so
  // searching again from the same position moves on to the next occurrence.
  for (std::size_t at = 0; (at = spanning.find("Wed, 31 Jan 2007", at)) != std::string::npos;)
    spanning.replace(at, 16, "Thu, 01 Feb 2007");
  spanning = whole.substr(0, middle) + spanning;
  const struct {
    const char* name;
    std::string content;
    const char* lastDay;
  } cases[] = {{"one day", whole, "2007-01-31"}, {"spanning two days", spanning, "2007-02-01"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TKvtimpHome into;
    // The file name carries no date, so the import's days can come only from the rows themselves.
    const std::string file = into.dir.write("logs/today.log", c.content);
    const TKvtimpResult r =
        into.Run({"-c" + Q(into.WriteConfig("one.cfg", {"[GENERAL]", "LOGTYPES=SMTP", "FILENAME=" + file}))});
    ASSERT_EQ(r.exitCode, 0) << Describe(r);
    // im_Day and im_LastDay must match the earliest and latest lg_Date of the stored rows.
    EXPECT_EQ(Scalar(into, "SELECT im_Day||' '||im_LastDay FROM imports").toString(),
              QStringLiteral("2007-01-31 ") + c.lastDay);
    EXPECT_EQ(Scalar(into, "SELECT MIN(lg_Date)||' '||MAX(lg_Date) FROM smtp").toString(),
              QStringLiteral("2007-01-31 ") + c.lastDay);
  }
}

// A run killed in the middle of a large log, then run again, leaves what one clean run stores.
TEST_F(KvtimpLedgerTest, ARunKilledPartWayIsCompletedByTheNextRun) {
  TGeneratorOptions options;
  options.seed = 23;
  // The SMTP log is large so that its import lasts long enough to be killed. The fixed seed makes
  // both homes get the same logs.
  const TDayLogSizes sizes{400000, 2000, 2000, 2000};
  GenerateDay(home.LogFolder(), Yesterday(), sizes, options);
  TKvtimpHome clean;
  // The clean home receives a copy of the same files before anything runs.
  std::filesystem::copy(home.LogFolder(), clean.LogFolder(), std::filesystem::copy_options::recursive);

  QProcess process;
  process.setProcessEnvironment(home.Environment());
  process.setWorkingDirectory(Q(home.Folder()));
  process.start(TKvtimpHome::Program(), {"-c" + Q(Config(home))});
  ASSERT_TRUE(process.waitForStarted());
  // Killed once the SMTP import has begun storing.
  bool running = false;
  // Polls every 10 ms for up to about 30 seconds, until the ledger shows the SMTP import (type 0)
  // as running. Queries can fail while the database is missing or locked; those failures are
  // ignored and the check is retried on the next poll.
  for (int i = 0; i < 3000 && !running && process.state() == QProcess::Running; ++i) {
    QThread::msleep(10);
    if (!std::filesystem::exists(home.DatabaseFile())) continue;
    try {
      running = Scalar(home, "SELECT COUNT(*) FROM imports WHERE im_LogType=0 AND im_State='running'").toInt() > 0;
    } catch (const std::exception&) {
    }
  }
  ASSERT_TRUE(running) << "the SMTP import never started";
  // The pause lets some SMTP batches be stored. The process must still be running when it is
  // killed, or the test proves nothing.
  QThread::msleep(300);
  ASSERT_EQ(process.state(), QProcess::Running) << "the import ended before it could be killed";
  process.kill();
  process.waitForFinished();
  // The killed run finished no import.
  EXPECT_EQ(Scalar(home, "SELECT COUNT(*) FROM imports WHERE im_State='done'").toInt(), 0);

  const TKvtimpResult again = Nightly(home, {});
  ASSERT_EQ(again.exitCode, 0) << Describe(again);
  // The next run removes the rows of the unfinished import before storing them again.
  EXPECT_TRUE(again.output.contains("SMTP:Deleting the rows of the unfinished import of")) << Describe(again);
  ASSERT_EQ(Nightly(clean, {}).exitCode, 0);
  EXPECT_EQ(Rows(home), Rows(clean));
  EXPECT_EQ(Scalar(home, "SELECT COUNT(*) FROM imports WHERE im_State='done'").toInt(), 4);
  // Four records in total, all finished, so the unfinished record did not survive alongside its
  // replacement.
  EXPECT_EQ(Scalar(home, "SELECT COUNT(*) FROM imports").toInt(), 4);
}

}  // namespace
}  // namespace kvt
