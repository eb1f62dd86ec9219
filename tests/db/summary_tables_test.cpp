/*
 * Checks the SQLite summary tables against the raw smtp rows they are built from. SetUp opens a
 * new database file in a temporary directory and runs the log-table, summary-table and trigger
 * statements in that order, so each trigger is created after the tables it uses. The test inserts
 * raw rows, runs the rebuild statements and then the mark statements, and reads the totals back
 * with Row, which returns only the first result row.
 */
#include <gtest/gtest.h>

#include "db/connection.h"
#include "db/summary_tables.h"
#include "db/table_statements.h"
#include "tests/support/temp_dir.h"

namespace kvt {
namespace {

using testing::TTempDir;

// The creation, rebuild and freshness statements on a real SQLite file.
class SummaryTablesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db.Open(QString::fromStdString("Provider=SQLite;Data Source=" + dir.file("kvt.db")), ssSQLite);
    for (const QString& sql : CreateLogTablesStatements(ssSQLite)) db.Execute(sql);
    for (const QString& sql : CreateSummaryTablesStatements(ssSQLite)) db.Execute(sql);
    for (const QString& sql : CreateSummaryTriggersStatements(ssSQLite)) db.Execute(sql);
  }
  void Run(const QStringList& statements) {
    for (const QString& sql : statements) db.Execute(sql);
  }
  QVariantList Row(const QString& sql) { return db.Query(sql).rows.at(0); }

  TTempDir dir;
  Connection db;
};

TEST_F(SummaryTablesTest, ARebuildHoldsTheRawGroupsNullKeysIncluded) {
  db.Execute("INSERT INTO smtp(lg_Date,lg_Time,lg_FromDomain,lg_FromAccount,lg_Size,lg_Duration,lg_Error) VALUES"
             "('2024-03-01','10:05:00','a.com','x',100,5,'OK'),('2024-03-01','10:59:00',NULL,'x',7,NULL,'OK'),"
             "('2024-03-01','11:00:00',NULL,NULL,3,2,'UNK'),('2024-03-02','00:00:01','a.com','y',1,1,'OK')");
  // Both bounds are nullopt, so the whole log is rebuilt rather than a range of days.
  Run(RebuildSummaryStatements(ssSQLite, std::nullopt, std::nullopt));
  Run(RebuildMarkStatements(ssSQLite));
  // The four rows fall into three date-hour groups: 03-01 10h (two rows), 03-01 11h and 03-02 00h.
  // That gives count 4 and size 100+7+3+1=111. Duration is 5+2+1=8 and its count is 3, because the
  // NULL duration is left out of both.
  EXPECT_EQ(Row("SELECT COUNT(*),SUM(sm_Count),SUM(sm_Size),SUM(sm_Duration),SUM(sm_DurationCount) FROM smtp_sum_hour"),
            (QVariantList{3, 4, 111, 8, 3}));
  // Direction S groups by the sender domain, so the one OK row with a NULL lg_FromDomain (size 7)
  // forms its own group under a NULL key.
  EXPECT_EQ(Row("SELECT sm_Count,sm_Size FROM smtp_sum_domain WHERE sm_Direction='S' AND sm_Domain IS NULL AND "
                "sm_Error='OK'"),
            (QVariantList{1, 7}));
  // No row sets a recipient domain, so under direction R all four rows sit in NULL-keyed groups.
  EXPECT_EQ(Row("SELECT SUM(sm_Count) FROM smtp_sum_domain WHERE sm_Direction='R' AND sm_Domain IS NULL"),
            (QVariantList{4}));
  // The mark holds the highest autoincrement key summarized so far, which is 4 after four inserts.
  EXPECT_EQ(Row("SELECT sm_LastAI FROM smtp_sum_mark"), (QVariantList{4}));
  // After rebuild and mark, no day with keys up to 4 remains unsummarized.
  EXPECT_TRUE(db.Query(UnsummarizedDaysSql(ssSQLite, 4, std::nullopt, std::nullopt)).rows.empty());
}

}  // namespace
}  // namespace kvt
