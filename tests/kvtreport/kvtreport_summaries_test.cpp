// kvtreport as a real process answers its statistics from the summary tables with exactly the
// report --raw prints, and says on standard error when a day changed outside KVT made it read
// the log rows.
#include <gtest/gtest.h>

#include "tests/kvtreport/kvtreport_runner.h"
#include "tests/reports/report_database.h"
#include "tests/support/summaries.h"

namespace kvt {
namespace {

using TRun = testing::TKvtReportRun;

class KvtReportSummaries : public ::testing::Test {
 protected:
  void SetUp() override { testing::Summarize(db.connection); }
  QString file() const { return QString::fromStdString(db.temp.file("kvt.db")); }
  TRun run(QStringList arguments) {
    // The user statistics of the busiest recipient domain.
    arguments.replaceInStrings("@busiest", db.connection
                                               .Query("SELECT lg_ToDomain FROM smtp WHERE lg_ClientSession='N' AND "
                                                      "lg_ToDomain<>'' GROUP BY lg_ToDomain ORDER BY COUNT(*) DESC")
                                               .rows.at(0)
                                               .at(0)
                                               .toString());
    arguments << "--dsn" << "Provider=SQLite;Data Source=" + file() << "--syntax" << "SQLite" << "--format" << "csv";
    return testing::RunKvtReport(home, arguments);
  }

  testing::TReportDatabase db;
  testing::TTempDir home;
};

const QStringList kReports[] = {{"global", "--group-by", "hour"},
                                {"global", "--group-by", "day"},
                                {"global", "--group-by", "week", "--session", "client"},
                                {"global", "--group-by", "month", "--from", "2007-01-01"},
                                {"duration"},
                                {"duration", "--server", "main", "--to", "2007-01-31"},
                                {"domains"},
                                {"domains", "--direction", "sent", "--codes", "OK,UNK"},
                                {"users", "--domain", "@busiest"},
                                {"ips", "--session", "all", "--ip", "1*"},
                                {"tuning", "--from", "2007-01-31"}};

TEST_F(KvtReportSummaries, StatisticsPrintWhatTheLogRowsGive) {
  for (const QStringList& report : kReports) {
    SCOPED_TRACE(report.join(' ').toStdString());
    const TRun summarized = run(report);
    const TRun raw = run(QStringList(report) << "--raw");
    EXPECT_EQ(summarized.exitCode, 0);
    EXPECT_EQ(summarized.err.toStdString(), "");
    EXPECT_EQ(raw.err.toStdString(), "");
    EXPECT_GT(summarized.out.count('\n'), 1);
    EXPECT_EQ(summarized.out.toStdString(), raw.out.toStdString());
  }
}

TEST_F(KvtReportSummaries, ADayChangedOutsideIsReadFromTheRowsAndNamed) {
  ASSERT_EQ(QProcess::execute("sqlite3", {file(), "DELETE FROM smtp WHERE lg_Date='2007-01-31' AND lg_Error='OK'"}), 0);
  for (const QStringList& report : kReports) {
    SCOPED_TRACE(report.join(' ').toStdString());
    const TRun answer = run(report);
    EXPECT_EQ(answer.out.toStdString(), run(QStringList(report) << "--raw").out.toStdString());
    // Every report names the day, the IP statistics with a pattern too (they read the IP summary).
    EXPECT_EQ(answer.err.toStdString(),
              "Summaries not used for 2007-01-31 (changed outside KVT): read from the log rows, the other days from "
              "the summaries. Rebuild them with \"kvtreport summarize\" or KVT's \"Rebuild summaries\".\n");
  }
}

}  // namespace
}  // namespace kvt
