/*
 * Checks that TCrontabSchedule builds one crontab line from cron time fields, an importer path and
 * a configuration path, merges that line into an existing table, and drives a crontab program to
 * read and write the table. ScheduleLine quotes both paths for /bin/sh, escapes "%" for cron, and
 * refuses malformed or multi-line input. MergedCrontab drops an earlier line for the same
 * configuration and appends the new one. Schedule goes through the program given to the
 * constructor, here TFakeCrontab. CronCommand repeats cron's reading of a line, so a scheduled
 * command can be run through /bin/sh and its arguments compared byte for byte.
 */
#include "app/wizard/crontab_schedule.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <iterator>

#include "tests/app/wizard/fake_crontab.h"

namespace kvt {
namespace {

TEST(CrontabScheduleTest, TheLineQuotesItsPathsForTheShellAndCron) {
  // A single quote inside single quotes is written as '\'' (close the quote, an escaped quote,
  // open again), while spaces need nothing more than the surrounding quotes.
  EXPECT_EQ(TCrontabSchedule::ShellQuoted("/a b/it's"), "'/a b/it'\\''s'");
  // The line is the time fields, the quoted importer, "-c" joined to the configuration path as one
  // quoted word, and a #KVT comment that names the configuration.
  EXPECT_EQ(TCrontabSchedule::ScheduleLine("0 1 * * *", "/opt/kvt/kvtimp", "/home/u/run.cfg"),
            "0 1 * * * '/opt/kvt/kvtimp' '-c/home/u/run.cfg' #KVT nightly import of '/home/u/run.cfg'");
  // Spaces around the time fields are trimmed. A "%" would end the command for cron, so it becomes
  // \% outside the single quotes, where the backslash is cron's escape; "$(x)" stays inside quotes
  // and is never expanded by the shell.
  EXPECT_EQ(TCrontabSchedule::ScheduleLine(" 30 2 * * 1-5 ", "/k", "/my 100% $(x).cfg"),
            "30 2 * * 1-5 '/k' '-c/my 100'\\%' $(x).cfg' #KVT nightly import of '/my 100'\\%' $(x).cfg'");
  // A nickname such as @daily stands in place of the five fields and is followed directly by the
  // command.
  EXPECT_EQ(TCrontabSchedule::ScheduleLine("@daily", "/k", "/c").left(9), "@daily '/");
  // Refused, one by one: no fields, four fields, a sixth word, a shell separator inside a field,
  // and an unknown nickname.
  for (const char* bad : {"", "0 1 * *", "0 1 * * * rm", "0 1 * * ;x", "@sometimes"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(TCrontabSchedule::ScheduleLine(bad, "/k", "/c"), std::exception);
  }
  // A line break in the configuration path would start a second crontab entry, so the path is
  // refused as well.
  EXPECT_THROW(TCrontabSchedule::ScheduleLine("0 1 * * *", "/k", "/c\n* * * * * evil"), std::exception);
}

TEST(CrontabScheduleTest, TimeFieldsWithALineBreakAreRefused) {
  // Both \n and \r\n count as a line break, whether between fields, at the end, or after a
  // nickname.
  for (const char* fields : {"0\n1 * * *", "0 1 * * *\n", "0 1\r\n* * *", "@daily\n* * * * *"}) {
    SCOPED_TRACE(fields);
    try {
      TCrontabSchedule::ScheduleLine(fields, "/k", "/c");
      FAIL();
    } catch (const std::exception& error) {
      // The expected message holds the fields as simplified() gives them, with each line break
      // turned into a single space, so the message stays on one line.
      EXPECT_EQ(QString(error.what()), "The time fields \"" + QString(fields).simplified() +
                                           "\" of the schedule hold a line break; a crontab entry is one line.");
    }
  }
}

// What cron hands to /bin/sh for a crontab line: the command after the five time fields, up to
// the first "%" that no backslash escapes; a backslash takes the character after it and stays,
// unless that is a "%" (crontab(5)).
struct TCronCommand {
  // The text cron would hand to the shell, with every backslash kept except one that escaped a
  // "%".
  QString command;
  bool cut = false;  // a "%" ended it: the rest would go to the importer's standard input
};

// Skips the first five whitespace-separated words, then copies characters until a "%" with no
// backslash before it. For '/a'\%'b' the backslash is first copied, then removed when the "%"
// arrives, so the command is '/a'%'b'; a backslash before any other character stays with it.
TCronCommand CronCommand(const QString& line) {
  // Five runs of non-blank characters, each followed by spaces or tabs; the captured length is
  // where the command begins.
  static const QRegularExpression timeFields(QStringLiteral("^(\\S+[ \t]+){5}"));
  const QRegularExpressionMatch fields = timeFields.match(line);
  EXPECT_TRUE(fields.hasMatch()) << line.toStdString();
  const QString rest = line.mid(fields.capturedLength());
  TCronCommand result;
  // True right after a backslash was copied, so the next character is taken as it is and cannot
  // end the command.
  bool escaped = false;
  for (const QChar c : rest) {
    if (escaped) {
      if (c == '%') result.command.chop(1);
      result.command += c;
      escaped = false;
    } else if (c == '\\') {
      result.command += c;
      escaped = true;
    } else if (c == '%') {
      result.cut = true;
      break;
    } else {
      result.command += c;
    }
  }
  return result;
}

// Schedules each path, runs the command of the newest table line through /bin/sh as cron would,
// and compares the arguments the script received with "-c" and the path; the paths mix spaces,
// quotes, "%", backslashes, shell substitutions and metacharacters, and non-ASCII text.
TEST(CrontabScheduleTest, CronRunsTheImporterWithExactlyThePathScheduled) {
  // The importer's place may be odd too; a stand-in writes the arguments it was given.
  testing::TTempDir dir;
  const std::string arguments = dir.file("arguments");
  const QString importer = QString::fromStdString(
      dir.write("bin 100%\\%/kvt'imp", "#!/bin/sh\nprintf '%s\\0' \"$@\" > '" + arguments + "'\n"));
  // Only the owner may read, write and run the script; without the execute bit the shell could not
  // start it.
  QFile::setPermissions(importer, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  const QString paths[] = {
      "/home/u/run.cfg",
      "/home/u/my configs/run 1.cfg",
      "/home/u/it's \"quoted\".cfg",
      "/data/100%.cfg",
      "/data/a\\%b.cfg",
      "/data/a\\\\%%b\\.cfg",
      "/data/ends with\\",
      "/data/$(touch pwned).cfg",
      "/data/`touch pwned`.cfg",
      "/data/${HOME};&|<>*?~#!.cfg",
      QString::fromUtf8("/data/\xC5\xBC\xC3\xB3\xC5\x82w \xE2\x82\xAC\xC3\xA9.cfg"),
  };
  testing::TFakeCrontab crontab;
  const TCrontabSchedule schedule(crontab.program);
  for (const QString& path : paths) {
    SCOPED_TRACE(path.toStdString());
    schedule.Schedule("0 1 * * *", importer, path);
    // Every path here is a different configuration, so each Schedule appends a line and the last
    // one is the line just written.
    const QStringList lines = QString::fromUtf8(crontab.table()).split('\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    const TCronCommand cron = CronCommand(lines.back());
    // A cut command would mean a "%" of a path or of the importer reached cron unescaped.
    EXPECT_FALSE(cron.cut) << lines.back().toStdString();

    // Removed first, so a run that never reaches the script cannot pass with the file of the
    // previous path.
    QFile::remove(QString::fromStdString(arguments));
    QProcess shell;
    // The shell runs in the temporary folder, so a "touch pwned" that did execute would create the
    // file the last check looks for.
    shell.setWorkingDirectory(QString::fromStdString(dir.path().string()));
    shell.start("/bin/sh", {"-c", cron.command});
    ASSERT_TRUE(shell.waitForFinished(10000));
    EXPECT_EQ(shell.exitCode(), 0) << shell.readAllStandardError().toStdString();
    EXPECT_EQ(QString::fromUtf8(testing::ReadFileBytes(arguments)), "-c" + path + QChar(0));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(dir.file("pwned"))));
  }
  // Each path adds exactly one line: none was replaced, and no character of a path split a line in
  // two.
  EXPECT_EQ(QString::fromUtf8(crontab.table()).count('\n'), int(std::size(paths))) << "one line per path";
}

TEST(CrontabScheduleTest, ALineOfTheSameConfigurationIsReplaced) {
  const QString line = TCrontabSchedule::ScheduleLine("0 1 * * *", "/k", "/a.cfg");
  const QString other = TCrontabSchedule::ScheduleLine("0 1 * * *", "/k", "/b.cfg");
  const QString older = TCrontabSchedule::ScheduleLine("5 3 * * *", "/old/k", "/a.cfg");
  // An empty table gets the line and a closing newline.
  EXPECT_EQ(TCrontabSchedule::MergedCrontab("", line, "/a.cfg"), line + "\n");
  // The older line for /a.cfg goes although its time fields and importer differ; the comment and
  // the line for /b.cfg keep their order, and the new line comes last.
  EXPECT_EQ(TCrontabSchedule::MergedCrontab("# mine\n" + older + "\n" + other + "\n", line, "/a.cfg"),
            "# mine\n" + other + "\n" + line + "\n");
  // A final line with no newline is still found and replaced, and the merged table ends with a
  // newline.
  EXPECT_EQ(TCrontabSchedule::MergedCrontab("MAILTO=x\n" + line, line, "/a.cfg"), "MAILTO=x\n" + line + "\n");
}

// With TFakeCrontab the table is a file: before any write the read gives an empty table, and
// entries added between calls survive both later Schedule calls in their place.
TEST(CrontabScheduleTest, SchedulingTwiceKeepsOneLineAndOtherEntries) {
  testing::TFakeCrontab crontab;
  const TCrontabSchedule schedule(crontab.program);
  EXPECT_EQ(schedule.ReadCrontab(), "") << "no crontab yet";
  schedule.Schedule("0 1 * * *", "/opt/kvt/kvtimp", "/home/u/run.cfg");
  // The user's own entries are put ahead of the line already scheduled.
  crontab.setTable("# the user's own\n*/5 * * * * /usr/bin/true\n" + crontab.table());
  schedule.Schedule("0 1 * * *", "/opt/kvt/kvtimp", "/home/u/run.cfg");
  schedule.Schedule("0 2 * * *", "/opt/kvt/kvtimp", "/home/u/other.cfg");
  EXPECT_EQ(crontab.table(),
            "# the user's own\n*/5 * * * * /usr/bin/true\n"
            "0 1 * * * '/opt/kvt/kvtimp' '-c/home/u/run.cfg' #KVT nightly import of '/home/u/run.cfg'\n"
            "0 2 * * * '/opt/kvt/kvtimp' '-c/home/u/other.cfg' #KVT nightly import of '/home/u/other.cfg'\n");
}

// Exit code 3 from writing the table is reported with the code in the message, and no table is
// created; a crontab program that does not exist fails with a "Cannot start" message.
TEST(CrontabScheduleTest, FailuresOfCrontabAreReported) {
  testing::TFakeCrontab crontab;
  crontab.failWith(3);
  try {
    TCrontabSchedule(crontab.program).Schedule("0 1 * * *", "/k", "/c");
    FAIL();
  } catch (const std::exception& error) {
    EXPECT_STREQ(error.what(), "Errors occurred during execution.(Exit code 3)");
  }
  EXPECT_EQ(crontab.table(), "");
  try {
    TCrontabSchedule(QString::fromStdString(crontab.dir.file("missing"))).Schedule("0 1 * * *", "/k", "/c");
    FAIL();
  } catch (const std::exception& error) {
    EXPECT_TRUE(QString(error.what()).startsWith("Cannot start")) << error.what();
  }
}

}  // namespace
}  // namespace kvt
