// Every statistics statement runs on SQLite over the fixture day and counts what plain counts find.
#include <gtest/gtest.h>

#include "tests/support/column_totals.h"
#include "reports/duration_query.h"
#include "reports/global_statistics_query.h"
#include "reports/key_statistics_query.h"
#include "reports/statistics_texts.h"
#include "reports/tuning_advice.h"
#include "tests/reports/report_database.h"

namespace kvt {
namespace {

using testing::TReportDatabase;

// Tests read the report database through db, its connection and its count.
class StatisticsStatementsSQLite : public testing::TReportDatabaseTest {};

// Position of a named column in the result, or -1 when it is absent, used to index ColumnTotals'
// per-column vector.
int column(const TQueryResult& r, const char* name) { return int(r.columns.indexOf(QString(name))); }

TEST_F(StatisticsStatementsSQLite, GlobalSlotsCountEverySession) {
  const long long all = db->count("SELECT COUNT(*) FROM smtp");
  const long long ok = db->count("SELECT COUNT(*) FROM smtp WHERE lg_Error='OK'");
  ASSERT_GT(all, 20);
  // slotCount -1 means several slots rather than an exact number; the hour prefix ends in a space
  // so only the date part is checked.
  struct TCase {
    TGroupBy groupBy;
    int slotCount;
    const char* firstSlot;
  } cases[] = {{TGroupBy::Hour, -1, "2007-01-31 "}, {TGroupBy::Day, 1, "2007-01-31"},
               {TGroupBy::Week, 1, "2007-W04"}, {TGroupBy::Month, 1, "2007-01"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(GroupByName(c.groupBy).toStdString());
    TGlobalStatisticsQuery q(ssSQLite);
    q.groupBy = c.groupBy;
    const TQueryResult r = db->connection.Query(q.Statement());
    for (const QString& name : TGlobalStatisticsQuery::GridColumns()) EXPECT_TRUE(r.columns.contains(name)) << name.toStdString();
    if (c.slotCount > 0) {
      EXPECT_EQ(int(r.rows.size()), c.slotCount);
    } else {
      EXPECT_GT(r.rows.size(), 1u);
    }
    // The first column of the first row is the slot value, turned into text by SlotText before the
    // prefix check.
    EXPECT_TRUE(SlotText(c.groupBy, r.rows.at(0).at(0)).startsWith(c.firstSlot));
    // ColumnTotals gives one total per result column, so each summed column is read at its own
    // index.
    const QVector<double> totals = ColumnTotals(r, {"Processed", "Succeeded", "TARP", "MailSize"});
    EXPECT_EQ(totals[column(r, "Processed")], all);
    EXPECT_EQ(totals[column(r, "Succeeded")], ok);
    EXPECT_EQ(totals[column(r, "TARP")], db->count("SELECT COUNT(*) FROM smtp WHERE lg_Error='TARP'"));
    // TOTAL yields a float sum and the SQLite statement rounds MailSize to four decimals, hence a
    // 0.01 tolerance instead of equality.
    EXPECT_NEAR(totals[column(r, "MailSize")],
                db->connection.Query("SELECT TOTAL(lg_Size)/1024.0 FROM smtp").rows[0][0].toDouble(), 0.01);
  }
  // Hours are whole hours of the day, each once.
  TGlobalStatisticsQuery q(ssSQLite);
  // The query keeps its default grouping and its slots are read as hours.
  QStringList hours;
  for (const auto& row : db->connection.Query(q.Statement()).rows) hours << SlotText(TGroupBy::Hour, row[0]);
  // A repeated hour would make the list longer than the set built from it.
  EXPECT_EQ(hours.size(), QSet<QString>(hours.begin(), hours.end()).size());
  for (const QString& h : hours) EXPECT_TRUE(h.endsWith(":00:00")) << h.toStdString();
}

// The same week or month of two years are two rows; the week follows MySQL's YEARWEEK.
TEST_F(StatisticsStatementsSQLite, WeeksAndMonthsCarryTheirYear) {
  // own is a database of its own, so these four rows stay out of the one the other tests read.
  TReportDatabase own;
  // January of 2005 and of 2006 share month and week numbers, while 2006-12-30 and 2007-01-01
  // straddle the turn of the year.
  for (const char* day : {"2005-01-10", "2006-01-10", "2007-01-01", "2006-12-30"})
    own.connection.Execute(QString("INSERT INTO smtp (lg_Date,lg_Time,lg_Size,lg_Error,lg_ClientSession) VALUES "
                                   "('%1','10:00:00',0,'OK','N')")
                               .arg(day));
  const auto slotsOf = [&](TGroupBy g) {
    TGlobalStatisticsQuery q(ssSQLite);
    q.groupBy = g;
    QStringList texts;
    // ORDER BY Tempo sorts by the slot value, year first, giving a fixed order to compare.
    for (const auto& row : own.connection.Query(q.Statement() + " ORDER BY Tempo").rows) texts << SlotText(g, row[0]);
    return texts.join(',').toStdString();
  };
  // The fixture day contributes 2007-01 here and 2007-W04 among the weeks.
  EXPECT_EQ(slotsOf(TGroupBy::Month), "2005-01,2006-01,2006-12,2007-01");
  // 1 January 2007, a Monday, belongs to the week of Sunday 31 December 2006.
  EXPECT_EQ(slotsOf(TGroupBy::Week), "2005-W02,2006-W02,2006-W52,2006-W53,2007-W04");
}

TEST_F(StatisticsStatementsSQLite, DurationGroupsByResultCode) {
  TDurationQuery q(ssSQLite);
  q.base.fromChecked = false;
  const TQueryResult r = db->connection.Query(q.Statement());
  EXPECT_EQ(r.columns, TDurationQuery::Columns());
  // One row per distinct result code of the whole table.
  EXPECT_EQ(static_cast<long long>(r.rows.size()), db->count("SELECT COUNT(DISTINCT lg_Error) FROM smtp"));
  const QVector<double> totals = ColumnTotals(r, {"MailCount", "SumDuration", "SumSize"});
  // Index 1 is MailCount and index 5 SumDuration, after lg_Error, MinDuration, MaxDuration and
  // AvgDuration in the Columns() order.
  EXPECT_EQ(totals[1], db->count("SELECT COUNT(*) FROM smtp"));
  EXPECT_EQ(totals[5], db->count("SELECT TOTAL(lg_Duration) FROM smtp"));
}

TEST_F(StatisticsStatementsSQLite, KeyStatisticsRankTheirKeys) {
  using TKey = TKeyStatisticsQuery::TKey;
  using TDir = TKeyStatisticsQuery::TDirection;
  // The sender domain with most server sessions; the user case filters on it and every case sets
  // it as q.domain.
  const QString someDomain = db->connection
                                 .Query("SELECT lg_FromDomain FROM smtp WHERE lg_ClientSession='N' AND "
                                        "lg_FromDomain<>'' GROUP BY lg_FromDomain ORDER BY COUNT(*) DESC LIMIT 1")
                                 .rows.at(0)
                                 .at(0)
                                 .toString();
  // where restates each statement's filter in plain SQL, and grouping it by keyColumn gives the
  // expected number of rows.
  struct TCase {
    const char* name;
    TKey key;
    TDir direction;
    const char* keyColumn;
    QString where;
  } cases[] = {
      {"received domains", TKey::Domain, TDir::Received, "lg_ToDomain", "lg_ClientSession='N'"},
      {"sent domains", TKey::Domain, TDir::Sent, "lg_FromDomain", "lg_ClientSession='N'"},
      {"sent users", TKey::User, TDir::Sent, "lg_FromAccount",
       "lg_ClientSession='N' AND lg_FromDomain='" + someDomain + "'"},
      {"IPs", TKey::IP, TDir::Received, "lg_FromIP", "lg_ClientSession='N'"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TKeyStatisticsQuery q(ssSQLite, c.key);
    // codes stays empty and the where texts name no code, so the counts expect no code filter.
    q.base.fromChecked = false;
    q.direction = c.direction;
    q.domain = someDomain;
    const TQueryResult r = db->connection.Query(q.Statement());
    EXPECT_EQ(r.columns, q.Columns());
    EXPECT_EQ(static_cast<long long>(r.rows.size()),
              db->count("SELECT COUNT(*) FROM (SELECT 1 FROM smtp WHERE " + c.where + " GROUP BY " + c.keyColumn + ")"));
    ASSERT_FALSE(r.rows.empty());
    // Rows come ranked by column 1, the count, which never rises from one row to the next.
    for (std::size_t i = 1; i < r.rows.size(); ++i) EXPECT_GE(r.rows[i - 1][1].toLongLong(), r.rows[i][1].toLongLong());
    const QVector<double> totals = ColumnTotals(r, {"Conteggio", "Dimensione", "Durata", "Failed", "Succeeded"});
    // Column 1 is Conteggio; columns 4 and 5 are Failed and Succeeded.
    EXPECT_EQ(totals[1], db->count("SELECT COUNT(*) FROM smtp WHERE " + c.where));
    EXPECT_EQ(totals[1], totals[4] + totals[5]);  // failed + succeeded
  }
}

TEST_F(StatisticsStatementsSQLite, OnlyLocalDomainsCountsTheDomainsTable) {
  TReportDatabase own;
  // Any recipient domain of a server session; as the only entry of domains it must be the single
  // local-only row.
  const QString local = own.connection
                            .Query("SELECT lg_ToDomain FROM smtp WHERE lg_ClientSession='N' AND lg_ToDomain<>'' "
                                   "LIMIT 1")
                            .rows.at(0)
                            .at(0)
                            .toString();
  own.connection.Execute("CREATE TABLE domains(domainname VARCHAR(50) NOT NULL PRIMARY KEY )");
  own.connection.Execute("INSERT INTO domains(domainname)VALUES('" + local + "')");
  TKeyStatisticsQuery q(ssSQLite, TKeyStatisticsQuery::TKey::Domain);
  q.base.fromChecked = false;
  q.onlyLocal = true;
  const TQueryResult r = own.connection.Query(q.Statement());
  ASSERT_EQ(r.rows.size(), 1u);
  EXPECT_EQ(r.rows[0][0].toString(), local);
  // Its count covers all its server-session rows, since neither codes nor dates are filtered.
  EXPECT_EQ(r.rows[0][1].toLongLong(),
            own.count("SELECT COUNT(*) FROM smtp WHERE lg_ClientSession='N' AND lg_ToDomain='" + local + "'"));
}

TEST_F(StatisticsStatementsSQLite, TuningRunsPerDayAndUserDomainListsRun) {
  // The tuning query yields one row here, and the advice for that single day holds at most three
  // warnings.
  TGlobalStatisticsQuery q = TuningQuery(ssSQLite);
  q.base.from = QDate(2007, 1, 31);
  const TQueryResult r = db->connection.Query(q.Statement());
  ASSERT_EQ(r.rows.size(), 1u);
  EXPECT_LE(TuningAdvice(r).size(), 3u);
  EXPECT_FALSE(db->connection.Query(TKeyStatisticsQuery::SentDomainsStatement()).rows.empty());
  EXPECT_FALSE(db->connection.Query(TKeyStatisticsQuery::ReceivedDomainsStatement()).rows.empty());
}

}  // namespace
}  // namespace kvt
