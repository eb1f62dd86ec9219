#include "app/wizard/crontab_schedule.h"

#include <gtest/gtest.h>

#include "tests/app/wizard/fake_crontab.h"

namespace kvt {
namespace {

TEST(CrontabScheduleTest, TheLineQuotesItsPathsForTheShellAndCron) {
  EXPECT_EQ(TCrontabSchedule::ShellQuoted("/a b/it's"), "'/a b/it'\\''s'");
  EXPECT_EQ(TCrontabSchedule::ScheduleLine("0 1 * * *", "/opt/kvt/kvtimp", "/home/u/run.cfg"),
            "0 1 * * * '/opt/kvt/kvtimp' '-c/home/u/run.cfg' #KVT nightly import of '/home/u/run.cfg'");
  EXPECT_EQ(TCrontabSchedule::ScheduleLine(" 30 2 * * 1-5 ", "/k", "/my 100% $(x).cfg"),
            "30 2 * * 1-5 '/k' '-c/my 100\\% $(x).cfg' #KVT nightly import of '/my 100\\% $(x).cfg'");
  EXPECT_EQ(TCrontabSchedule::ScheduleLine("@daily", "/k", "/c").left(9), "@daily '/");
  for (const char* bad : {"", "0 1 * *", "0 1 * * * rm", "0 1 * * ;x", "@sometimes"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(TCrontabSchedule::ScheduleLine(bad, "/k", "/c"), std::exception);
  }
  EXPECT_THROW(TCrontabSchedule::ScheduleLine("0 1 * * *", "/k", "/c\n* * * * * evil"), std::exception);
}

TEST(CrontabScheduleTest, ALineOfTheSameConfigurationIsReplaced) {
  const QString line = TCrontabSchedule::ScheduleLine("0 1 * * *", "/k", "/a.cfg");
  const QString other = TCrontabSchedule::ScheduleLine("0 1 * * *", "/k", "/b.cfg");
  const QString older = TCrontabSchedule::ScheduleLine("5 3 * * *", "/old/k", "/a.cfg");
  EXPECT_EQ(TCrontabSchedule::MergedCrontab("", line, "/a.cfg"), line + "\n");
  EXPECT_EQ(TCrontabSchedule::MergedCrontab("# mine\n" + older + "\n" + other + "\n", line, "/a.cfg"),
            "# mine\n" + other + "\n" + line + "\n");
  EXPECT_EQ(TCrontabSchedule::MergedCrontab("MAILTO=x\n" + line, line, "/a.cfg"), "MAILTO=x\n" + line + "\n");
}

TEST(CrontabScheduleTest, SchedulingTwiceKeepsOneLineAndOtherEntries) {
  testing::TFakeCrontab crontab;
  const TCrontabSchedule schedule(crontab.program);
  EXPECT_EQ(schedule.ReadCrontab(), "") << "no crontab yet";
  schedule.Schedule("0 1 * * *", "/opt/kvt/kvtimp", "/home/u/run.cfg");
  crontab.setTable("# the user's own\n*/5 * * * * /usr/bin/true\n" + crontab.table());
  schedule.Schedule("0 1 * * *", "/opt/kvt/kvtimp", "/home/u/run.cfg");
  schedule.Schedule("0 2 * * *", "/opt/kvt/kvtimp", "/home/u/other.cfg");
  EXPECT_EQ(crontab.table(),
            "# the user's own\n*/5 * * * * /usr/bin/true\n"
            "0 1 * * * '/opt/kvt/kvtimp' '-c/home/u/run.cfg' #KVT nightly import of '/home/u/run.cfg'\n"
            "0 2 * * * '/opt/kvt/kvtimp' '-c/home/u/other.cfg' #KVT nightly import of '/home/u/other.cfg'\n");
}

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
