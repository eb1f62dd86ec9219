// The statistics answered from the summary tables equal those from the log rows, and a day
// changed outside KVT is answered from the rows with a note that says so.
#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>

#include "db/import_ledger.h"
#include "db/summary_months.h"
#include "db/summary_rebuild.h"
#include "reports/summary_route.h"
#include "tests/reports/summary_route_cases.h"
#include "tests/reports/summary_route_outside_changes.h"
#include "tests/support/summary_contents.h"
#include "tests/support/temp_dir.h"

namespace kvt {
namespace {

using testing::TTempDir;

// SQLite's plan for statement, a line per step.
QStringList QueryPlan(Connection& db, const QString& statement) {
  QStringList plan;
  for (const QVariantList& row : db.Query("EXPLAIN QUERY PLAN " + statement).rows) plan << row.last().toString();
  return plan;
}

// One database for the suite: the fixture day and generated days, summarized.
class SummaryRouteSQLite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir = new TTempDir;
    db = new Connection;
    db->Open(QString::fromStdString("Provider=SQLite;Data Source=" + dir->file("kvt.db")), ssSQLite);
    testing::FillRouteDatabase(*db, QString::fromStdString(dir->file("logs")));
  }
  static void TearDownTestSuite() {
    delete db;
    delete dir;
  }
  // Runs sql through the sqlite3 shell: another program, outside KVT.
  static void Outside(const QString& sql) {
    ASSERT_EQ(QProcess::execute("sqlite3", {QString::fromStdString(dir->file("kvt.db")), sql}), 0) << sql.toStdString();
  }
  inline static TTempDir* dir = nullptr;
  inline static Connection* db = nullptr;
};

TEST_F(SummaryRouteSQLite, EveryStatisticsGivesTheSameAnswerFromRowsAndSummaries) {
  EXPECT_EQ(TSummaryMonths(*db).Sealed(), (std::vector<TDay>{EncodeDate(2007, 1, 1), EncodeDate(2007, 2, 1)}));
  EXPECT_GT(testing::ExpectEveryCaseTheSame(*db), 50);
}

TEST_F(SummaryRouteSQLite, ADayChangedOutsideIsAnsweredFromTheRowsUntilRebuilt) {
  TDurationQuery query(ssSQLite);
  query.base.fromChecked = false;
  const auto route = [&] { return RouteOn(*db, query, query.Statement(), SummaryStatement(query)); };
  ASSERT_TRUE(route().fromSummaries);
  EXPECT_TRUE(route().statusText.isEmpty());

  // The fixture day loses its rows and gets one; a new day appears (a key above the mark).
  Outside("DELETE FROM smtp WHERE lg_Date='2007-01-31'; "
          "INSERT INTO smtp(lg_Date,lg_Time,lg_Size,lg_Duration,lg_Error) VALUES('2007-01-31','10:00:00',5,1,'OK'),"
          "('2007-03-01','11:00:00',9,2,'TARP')");
  // Only the changed days are read from the rows, beside the summaries of the others.
  const TStatisticsRoute changed = route();
  EXPECT_TRUE(changed.fromSummaries);
  EXPECT_NE(changed.statement, query.Statement());
  EXPECT_TRUE(changed.statement.contains("smtp_raw")) << changed.statement.toStdString();
  EXPECT_EQ(changed.statusText.toStdString(),
            "Summaries not used for 2007-01-31, 2007-03-01 (changed outside KVT): read from the log rows, the other "
            "days from the summaries. Rebuild them with \"kvtreport summarize\" or KVT's \"Rebuild summaries\".");
  EXPECT_EQ(testing::RowTexts(db->Query(changed.statement)), testing::RowTexts(db->Query(query.Statement())));
  // The summaries alone would now be wrong: the route is what keeps the answer right.
  EXPECT_NE(testing::RowTexts(db->Query(SummaryStatement(query))), testing::RowTexts(db->Query(query.Statement())));
  // The user window's domain lists (every day) as well.
  const TSummaryState everyDay = SummaryStateOn(*db, DomainListCheck(ssSQLite));
  for (const auto direction : {TKeyStatisticsQuery::TDirection::Received, TKeyStatisticsQuery::TDirection::Sent}) {
    const TStatisticsRoute list = ChooseDomainListRoute(ssSQLite, direction, everyDay);
    EXPECT_TRUE(list.fromSummaries);
    EXPECT_EQ(testing::RowTexts(db->Query(list.statement)),
              testing::RowTexts(db->Query(direction == TKeyStatisticsQuery::TDirection::Sent
                                              ? TKeyStatisticsQuery::SentDomainsStatement()
                                              : TKeyStatisticsQuery::ReceivedDomainsStatement())));
  }
  // Every report alike, the changed days from the rows.
  testing::ExpectEveryCaseTheSame(*db, false);

  // A range without the changed days still reads the summaries, a sealed month from its rollup.
  TDurationQuery other(ssSQLite);
  other.base.fromChecked = other.base.toChecked = true;
  other.base.from = other.base.to = testing::kGeneratedDays[0];
  EXPECT_TRUE(RouteOn(*db, other, other.Statement(), SummaryStatement(other)).fromSummaries);
  other.base.from = QDate(2007, 2, 1);
  other.base.to = QDate(2007, 2, 28);
  const TStatisticsRoute february = RouteOn(*db, other, other.Statement(), SummaryStatement(other));
  EXPECT_TRUE(february.fromSummaries);
  EXPECT_TRUE(february.statement.contains(" smtp_sum_daily ")) << february.statement.toStdString();
  EXPECT_EQ(testing::RowTexts(db->Query(february.statement)), testing::RowTexts(db->Query(other.Statement())));
  other.base.from = testing::kGeneratedDays[0];
  // --raw.
  EXPECT_FALSE(RouteOn(*db, other, other.Statement(), SummaryStatement(other), true).fromSummaries);

  // Rebuilt: the summaries answer again, and alike; January (rebuilt) is sealed again.
  testing::Summarize(*db);
  EXPECT_TRUE(route().fromSummaries);
  EXPECT_EQ(TSummaryMonths(*db).Sealed(), (std::vector<TDay>{EncodeDate(2007, 1, 1), EncodeDate(2007, 2, 1)}));
  EXPECT_GT(testing::ExpectEveryCaseTheSame(*db), 50);
}

// Any writer that changes a day's summaries takes its month out of the sealed ones (a trigger on
// the hour rows): the day rows answer for it, alike, until the month is sealed again.
// A full rebuild adds up the months of the days it writes and seals them from those sums: the
// same rollup rows as sealing from the day rows, which the fixture did.
TEST_F(SummaryRouteSQLite, AFullRebuildSealsItsMonthsFromTheSumsItWrote) {
  const QStringList fromDayRows = testing::RollupContents(*db);
  ASSERT_EQ(TSummaryMonths(*db).Sealed(), (std::vector<TDay>{EncodeDate(2007, 1, 1), EncodeDate(2007, 2, 1)}));
  EXPECT_GT(TSummaryRebuild(*db, std::nullopt, std::nullopt).Run(), 0);
  EXPECT_EQ(testing::RollupContents(*db), fromDayRows);
  testing::ExpectEveryCaseTheSame(*db);
}

TEST_F(SummaryRouteSQLite, AWriterOfADayUnsealsItsMonth) {
  const auto sealed = [] { return TSummaryMonths(*db).Sealed(); };
  const TDay january = EncodeDate(2007, 1, 1), february = EncodeDate(2007, 2, 1);
  ASSERT_EQ(sealed(), (std::vector<TDay>{january, february}));
  const TDay day = EncodeDate(2007, 1, 30);
  for (const QString& sql : RebuildSummaryStatements(ssSQLite, day, day)) db->Execute(sql);
  EXPECT_EQ(sealed(), std::vector<TDay>{february});
  TKeyStatisticsQuery query(ssSQLite, TKeyStatisticsQuery::TKey::IP);
  query.base.fromChecked = false;
  const TStatisticsRoute route = RouteOn(*db, query, query.Statement(), SummaryStatement(query));
  EXPECT_TRUE(route.fromSummaries);
  EXPECT_EQ(route.statement, SummaryStatement(query, {QDate(2007, 2, 1)}));
  testing::ExpectEveryCaseTheSame(*db);

  // Rows added to a day's summaries (an import appending to them) unseal as well.
  EXPECT_EQ(TSummaryMonths(*db).SealPast(), 1);
  db->Execute("UPDATE smtp_sum_hour SET sm_Count=sm_Count WHERE sm_Date='2007-02-04'");
  EXPECT_EQ(sealed(), std::vector<TDay>{january});
  EXPECT_EQ(TSummaryMonths(*db).SealPast(), 1);
  EXPECT_EQ(sealed(), (std::vector<TDay>{january, february}));
  // The newest month and a month with a dirty day stay unsealed.
  db->Execute("UPDATE smtp_sum_days SET sm_State='dirty' WHERE sm_Date='2007-02-04'");
  db->Execute("DELETE FROM smtp_sum_sealed WHERE sm_Date='2007-02-01'");
  EXPECT_EQ(TSummaryMonths(*db).SealPast(), 0);
  db->Execute("UPDATE smtp_sum_days SET sm_State='clean' WHERE sm_Date='2007-02-04'");
  EXPECT_EQ(TSummaryMonths(*db).SealPast(), 1);
  EXPECT_EQ(sealed(), (std::vector<TDay>{january, february}));
}

TEST_F(SummaryRouteSQLite, TheMonthBeingFilledIsReadFromItsRollupUpToItsNewestDay) {
  testing::ExpectTheMonthBeingFilledReadFromItsRollup(*db);
}

// The month rollups split a range where the sealed months lie: days before, between and after
// from the day rows, each part of the range once.
TEST(SummaryRoute, ARangeIsSplitAtTheSealedMonths) {
  TKeyStatisticsQuery query(ssSQLite, TKeyStatisticsQuery::TKey::Domain);
  query.base.fromChecked = query.base.toChecked = true;
  query.base.from = QDate(2007, 1, 15);
  query.base.to = QDate(2007, 5, 31);
  const QString statement =
      SummaryStatement(query, {QDate(2006, 12, 1), QDate(2007, 2, 1), QDate(2007, 3, 1), QDate(2007, 5, 1)});
  EXPECT_TRUE(statement.contains("FROM smtp_sum_domain WHERE (sm_Date>='2007-01-15') AND (sm_Date<'2007-02-01')"))
      << statement.toStdString();
  EXPECT_TRUE(
      statement.contains("FROM smtp_sum_domain_month WHERE (sm_Date>='2007-02-01') AND (sm_Date<'2007-04-01')"));
  EXPECT_TRUE(statement.contains("FROM smtp_sum_domain WHERE (sm_Date>='2007-04-01') AND (sm_Date<'2007-05-01')"));
  EXPECT_TRUE(
      statement.contains("FROM smtp_sum_domain_month WHERE (sm_Date>='2007-05-01') AND (sm_Date<'2007-06-01')"));
  EXPECT_EQ(statement.count("UNION ALL"), 3);
  // December lies outside the range; no sealed month inside: the day rows alone, as before.
  EXPECT_EQ(SummaryStatement(query, {QDate(2006, 12, 1)}), SummaryStatement(query));
  // The hour slot reads a sealed month from its hour slots' rollup, the other days from the hours.
  TGlobalStatisticsQuery hours(ssSQLite);
  hours.groupBy = TGroupBy::Hour;
  hours.base = query.base;
  const QString byHour = SummaryStatement(hours, {QDate(2007, 2, 1)});
  EXPECT_TRUE(byHour.contains("FROM smtp_sum_hour WHERE (sm_Date>='2007-01-15') AND (sm_Date<'2007-02-01')"))
      << byHour.toStdString();
  EXPECT_TRUE(byHour.contains("FROM smtp_sum_hour_slots WHERE (sm_Date>='2007-02-01') AND (sm_Date<'2007-03-01')"));
  EXPECT_TRUE(byHour.contains("FROM smtp_sum_hour WHERE (sm_Date>='2007-03-01') AND (sm_Date<'2007-06-01')"));
  EXPECT_EQ(SummaryStatement(hours, {QDate(2006, 12, 1)}), SummaryStatement(hours));
}

// With sealed months the statements read every part through its day index (the plan of a
// range over a long history must not scan the whole day table).
TEST_F(SummaryRouteSQLite, TheMonthPartsAreReadThroughTheDayIndex) {
  TKeyStatisticsQuery ips(ssSQLite, TKeyStatisticsQuery::TKey::IP);
  ips.base.fromChecked = false;
  TKeyStatisticsQuery domains(ssSQLite, TKeyStatisticsQuery::TKey::Domain);
  domains.base.fromChecked = false;
  TGlobalStatisticsQuery days(ssSQLite);
  days.base.fromChecked = false;
  days.groupBy = TGroupBy::Day;
  TGlobalStatisticsQuery hours(ssSQLite);
  hours.base.fromChecked = false;
  hours.groupBy = TGroupBy::Hour;
  TKeyStatisticsQuery users(ssSQLite, TKeyStatisticsQuery::TKey::User);
  users.base.fromChecked = false;
  users.domain = "example.com";
  const QList<QDate> sealed = {QDate(2007, 1, 1), QDate(2007, 2, 1)};
  const std::pair<QString, const char*> cases[] = {{SummaryStatement(ips, sealed), "idxSmtpSumIPMonth"},
                                                   {SummaryStatement(domains, sealed), "idxSmtpSumDomainMonth"},
                                                   {SummaryStatement(days, sealed), "idxSmtpSumDaily"},
                                                   {SummaryStatement(hours, sealed), "idxSmtpSumHourSlots"},
                                                   {SummaryStatement(users, sealed), "idxSmtpSumAccountMonthDomain"}};
  for (const auto& [statement, rollupIndex] : cases) {
    const QStringList plan = QueryPlan(*db, statement);
    const std::string text = plan.join('\n').toStdString();
    // Each of the three parts (before, the sealed months, after) searched by its day index.
    EXPECT_EQ(plan.filter(QRegularExpression("^SEARCH smtp_sum_\\w+ USING (COVERING )?INDEX")).size(), 3)
        << statement.toStdString() << "\n" << text;
    EXPECT_NE(text.find(rollupIndex), std::string::npos) << text;
  }
}

TEST(SummaryRoute, ADatabaseWithoutSummariesIsAnsweredFromTheRows) {
  TTempDir dir;
  Connection db;
  db.Open(QString::fromStdString("Provider=SQLite;Data Source=" + dir.file("kvt.db")), ssSQLite);
  testing::ImportFixtureDay(db, false);
  TGlobalStatisticsQuery query(ssSQLite);
  const auto route = [&] { return RouteOn(db, query, query.Statement(), SummaryStatement(query)); };
  const std::string text =
      "Answered from the log rows: this database has no summaries yet. Rebuild them with \"kvtreport summarize\" "
      "or KVT's \"Rebuild summaries\".";
  const bool tablesCameWithTheLogTables = [&] {
    try {
      db.Query(SummaryMarkSql());
      return true;
    } catch (const std::exception&) {
      return false;
    }
  }();
  if (!tablesCameWithTheLogTables) {  // made by an older KVT: no summary tables at all
    EXPECT_FALSE(route().fromSummaries);
    EXPECT_EQ(route().statusText.toStdString(), text);
    testing::Summarize(db);
  }
  db.Execute("DELETE FROM smtp_sum_mark");  // tables without a mark: never summarized
  EXPECT_FALSE(route().fromSummaries);
  EXPECT_EQ(route().statusText.toStdString(), text);
  // A filter that needs the rows: no check, no note.
  query.base.ip = "10.*";
  EXPECT_TRUE(route().statusText.isEmpty());
}

TEST(SummaryRoute, TheNoteNamesFewDaysAndCountsMany) {
  TSummaryState state;
  state.built = true;
  for (int d = 1; d <= 7; ++d) state.unsummarized << QDate(2024, 5, d);
  EXPECT_TRUE(SummariesNotUsedText(state).startsWith(
      "Summaries not used for 7 days, 2024-05-01 to 2024-05-07 (changed outside KVT)"));
  state.unsummarized = {QDate(2024, 5, 3)};
  state.undated = 2;
  EXPECT_TRUE(SummariesNotUsedText(state).startsWith("Summaries not used for 2024-05-03 and rows without a day ("));
}

}  // namespace
}  // namespace kvt

namespace kvt {
namespace {

// The check runs before every answer: SQLite must find the rows above the mark through the key,
// not walk the day index over the report's range.
TEST(SummaryRoute, TheCheckReadsTheRowsAboveTheMarkThroughTheKey) {
  testing::TTempDir dir;
  Connection db;
  db.Open(QString::fromStdString("Provider=SQLite;Data Source=" + dir.file("kvt.db")), ssSQLite);
  testing::ImportFixtureDay(db, false);
  testing::Summarize(db);
  TGlobalStatisticsQuery query(ssSQLite);
  query.base.fromChecked = query.base.toChecked = true;
  query.base.from = QDate(2000, 1, 1);
  query.base.to = QDate(2030, 1, 1);
  const QStringList plan = QueryPlan(db, TSummaryCheck(query).DaysStatement(100));
  EXPECT_TRUE(plan.join('\n').contains("SEARCH smtp USING INTEGER PRIMARY KEY (rowid>?)")) << plan.join('\n').toStdString();
}

// A day table has its day index only: the month rollups serve the long histories, and any other
// index costs every imported row. A range of days reads through it; an older database's reader
// keys on the account and IP tables go at the next EnsureTable.
TEST(SummaryRoute, TheDayTablesAreReadThroughTheirDayIndexAndOlderKeysGo) {
  testing::TTempDir dir;
  Connection db;
  db.Open(QString::fromStdString("Provider=SQLite;Data Source=" + dir.file("kvt.db")), ssSQLite);
  testing::ImportFixtureDay(db, false);
  testing::Summarize(db);
  db.Execute("CREATE INDEX idxSmtpSumAccountDomain ON smtp_sum_account(sm_Direction,sm_Domain,sm_Date)");
  db.Execute("CREATE INDEX idxSmtpSumIPKey ON smtp_sum_ip(sm_IP,sm_Date,sm_Server,sm_ClientSession,sm_Error,"
             "sm_Count,sm_Size,sm_Duration)");
  TImportLedger(db).EnsureTable();
  const auto indexes = [&](const char* table) {
    QStringList names;
    for (const QVariantList& row :
         db.Query(QString("SELECT name FROM sqlite_master WHERE type='index' AND tbl_name='%1'").arg(table)).rows)
      names << row.value(0).toString();
    return names;
  };
  EXPECT_EQ(indexes("smtp_sum_account"), QStringList{"idxSmtpSumAccount"});
  EXPECT_EQ(indexes("smtp_sum_ip"), QStringList{"idxSmtpSumIP"});

  using TKey = TKeyStatisticsQuery::TKey;
  const std::pair<TKey, const char*> cases[] = {{TKey::User, "idxSmtpSumAccount"}, {TKey::IP, "idxSmtpSumIP"}};
  for (const auto& [key, index] : cases) {
    TKeyStatisticsQuery query(ssSQLite, key);
    query.base.fromChecked = query.base.toChecked = true;
    query.base.from = QDate(2007, 1, 1);
    query.base.to = QDate(2007, 1, 31);
    query.domain = "example.com";
    const QStringList plan = QueryPlan(db, SummaryStatement(query));
    EXPECT_TRUE(plan.join('\n').contains(QString("USING INDEX %1 (sm_Date>").arg(index)))
        << plan.join('\n').toStdString();
  }
}

}  // namespace
}  // namespace kvt

namespace kvt {
namespace {

// KVT's own deletions and imports keep the summaries: they answer, and alike, after each.
TEST(SummaryRoute, AfterDeletionsAndAReimportTheSummariesAnswerAlike) {
  testing::TTempDir dir;
  Connection db;
  db.Open(QString::fromStdString("Provider=SQLite;Data Source=" + dir.file("kvt.db")), ssSQLite);
  testing::FillRouteDatabase(db, QString::fromStdString(dir.file("logs")));
  TDurationQuery query(ssSQLite);
  query.base.fromChecked = false;
  const auto fromSummaries = [&] { return RouteOn(db, query, query.Statement(), SummaryStatement(query)).fromSummaries; };
  TImportLedger ledger(db);
  ledger.EnsureTable();
  const QDate day = testing::kGeneratedDays[1];
  const TDay logDay = EncodeDate(day.year(), day.month(), day.day());

  // Each writer seals again the months it changed, but a month left without days.
  const auto sealed = [&] { return TSummaryMonths(db).Sealed(); };
  const TDay january = EncodeDate(2007, 1, 1), february = EncodeDate(2007, 2, 1);
  ledger.DeleteLogDay(kTableMaskSMTP, testing::FixtureDay());
  ASSERT_TRUE(fromSummaries());
  EXPECT_EQ(sealed(), (std::vector<TDay>{january, february}));
  EXPECT_GT(testing::ExpectEveryCaseTheSame(db), 50);
  ledger.DeleteLogDay(kTableMaskSMTP, logDay, QString("mx2"));
  ASSERT_TRUE(fromSummaries());
  EXPECT_EQ(sealed(), std::vector<TDay>{january});

  // The day again, through the ledger as the importers store it.
  testing::ImportThroughLedger(db, QString::fromStdString(dir.file("again")), day, 6, 4000);
  EXPECT_GT(db.Query("SELECT COUNT(*) FROM smtp WHERE lg_Date='2007-02-04'").rows.at(0).at(0).toInt(), 100);
  ASSERT_TRUE(fromSummaries());
  EXPECT_EQ(sealed(), (std::vector<TDay>{january, february}));
  EXPECT_GT(testing::ExpectEveryCaseTheSame(db), 50);
}

}  // namespace
}  // namespace kvt
