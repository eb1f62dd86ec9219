// kvtreport summarize as a real process: it builds the summaries of a database that has none and
// sets the mark; a second run leaves the same tables; every other report stays read-only.
#include <gtest/gtest.h>

#include <QStringList>

#include "db/connection.h"
#include "db/summary_store.h"
#include "db/summary_tables.h"
#include "tests/kvtreport/kvtreport_runner.h"
#include "tests/support/fixture_day.h"
#include "tests/support/summary_contents.h"
#include "tests/support/temp_dir.h"

namespace kvt {
namespace {

class KvtReportSummarize : public ::testing::Test {
 protected:
  void SetUp() override {
    db.Open(dsn(), ssSQLite);
    testing::ImportFixtureDay(db, false);
    // As an older KVT left it: no summaries at all.
    for (const QString& sql : DropSummaryTablesStatements(ssSQLite)) db.Execute(sql);
    for (const QString& sql : DropSummaryTriggersStatements(ssSQLite)) db.Execute(sql);
  }

  QString dsn() const { return "Provider=SQLite;Data Source=" + QString::fromStdString(dir.file("kvt.db")); }

  // Exit code and standard output of kvtreport with the arguments and the database.
  std::pair<int, QString> Run(QStringList arguments) {
    arguments << "--dsn" << dsn() << "--syntax" << "SQLite";
    const testing::TKvtReportRun run = testing::RunKvtReport(home, arguments);
    return {run.exitCode, run.out + run.err};
  }

  QStringList Contents() { return testing::GroupedSummaryContents(db, true); }

  testing::TTempDir dir;
  testing::TTempDir home;
  Connection db;
};

TEST_F(KvtReportSummarize, BuildsTheSummariesOnceAndAgainTheSame) {
  EXPECT_FALSE(TSummaryStore(db).TablesExist());
  // Reports read the raw rows of such a database and never write to it.
  EXPECT_EQ(Run({"global"}).first, 0);
  EXPECT_FALSE(TSummaryStore(db).TablesExist());

  const auto [code, out] = Run({"summarize"});
  EXPECT_EQ(code, 0) << out.toStdString();
  EXPECT_TRUE(out.startsWith("Summarized ")) << out.toStdString();  // no progress line without a terminal
  const TSummaryFreshness freshness = ReadSummaryFreshness(db, std::nullopt, std::nullopt);
  EXPECT_TRUE(freshness.Usable());
  const qint64 rows = db.Query("SELECT COUNT(*) FROM smtp").rows.at(0).at(0).toLongLong();
  EXPECT_EQ(db.Query("SELECT SUM(sm_Count) FROM smtp_sum_hour").rows.at(0).at(0).toLongLong(), rows);
  EXPECT_EQ(db.Query("SELECT SUM(sm_Count) FROM smtp_sum_ip").rows.at(0).at(0).toLongLong(), rows);
  EXPECT_EQ(db.Query("SELECT SUM(sm_Count) FROM smtp_sum_domain").rows.at(0).at(0).toLongLong(), 2 * rows);
  const QStringList first = Contents();

  EXPECT_EQ(Run({"summarize"}).first, 0);
  EXPECT_EQ(Contents(), first);
  EXPECT_EQ(Run({"summarize", "--from", "2007-01-31", "--to", "2007-01-31"}).first, 0);
  EXPECT_EQ(Contents(), first);

  const auto [badCode, badOut] = Run({"summarize", "--from", "2007-13-01"});
  EXPECT_EQ(badCode, 1);
  EXPECT_TRUE(badOut.contains("--from")) << badOut.toStdString();
}

// A row whose day is no date and a summary table dropped by hand: summarize still builds every
// other day (and the table), and the reports print what the rows give.
TEST_F(KvtReportSummarize, ADayThatIsNoDateOrAMissingTableNeverStopsIt) {
  ASSERT_EQ(Run({"summarize"}).first, 0);
  for (const char* day : {"", "2024-11-31", "30.11.2024"}) {
    SCOPED_TRACE(day);
    db.Execute(QString("UPDATE smtp SET lg_Date='%1' WHERE lg_AI=(SELECT MIN(lg_AI) FROM smtp WHERE "
                       "lg_Date='2007-01-31')")
                   .arg(day));
    db.Execute("DROP TABLE smtp_sum_ip");
    const auto [code, out] = Run({"summarize"});
    EXPECT_EQ(code, 0) << out.toStdString();
    EXPECT_TRUE(TSummaryStore(db).TablesExist());
    for (const QStringList& report : {QStringList{"global", "--group-by", "day"}, QStringList{"ips"},
                                      QStringList{"domains", "--from", "2007-01-31"}}) {
      const auto [reportCode, answer] = Run(report);
      EXPECT_EQ(reportCode, 0);
      const auto [rawCode, raw] = Run(QStringList(report) << "--raw");
      // The summaries' note goes to stderr: the rows printed are the same.
      EXPECT_TRUE(answer.startsWith(raw)) << answer.toStdString() << "\n" << raw.toStdString();
    }
  }
}

}  // namespace
}  // namespace kvt
