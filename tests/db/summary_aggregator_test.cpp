#include <gtest/gtest.h>

#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/kvt_error.h"
#include "core/log_analyzer_factory.h"
#include "db/connection.h"
#include "db/import_ledger.h"
#include "db/prepared_row_sink.h"
#include "db/summary_aggregator.h"
#include "db/summary_rebuild.h"
#include "db/summary_store.h"
#include "db/summary_tables.h"
#include "db/table_statements.h"
#include "tests/support/fixture_day.h"
#include "tests/support/memory_row_sink.h"
#include "tests/support/summary_contents.h"
#include "tests/support/temp_dir.h"

namespace kvt {
namespace {

using testing::TTempDir;

QString Q(const std::string& text) { return QString::fromStdString(text); }

// Imports through the real row sink, whose blocks the import adds up on their way in: the sums
// appended per import equal, key by key, what a rebuild from the stored rows groups.
class SummaryAggregatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db.Open(Q("Provider=SQLite;Data Source=" + dir.file("kvt.db")), ssSQLite);
    CreateLogTables(db);
  }

  TImportSource Source(TDay day, const QString& server) {
    const std::string file = "s" + std::to_string(++files_) + ".log";
    dir.write(file, "file " + std::to_string(files_) + "\r\n");
    const QString name = Q(dir.file(file));
    return {ltSMTP, server, TImportLedger::kProgramImporter, day, name, ReadFileFingerprint(name)};
  }

  // A log file through the SMTP analyzer, as kvtimp imports it.
  void ImportLog(const std::string& path, const std::string& server) {
    TPreparedRowSink sink(db);
    const std::unique_ptr<TLogAnalyzer> analyzer = MakeLogAnalyzer(ltSMTP, sink);
    analyzer->ServerName = server;
    analyzer->LogDate = testing::FixtureDay();
    ledger.Record(Source(testing::FixtureDay(), Q(server)), [&](long long& stored) {
      analyzer->Analyze(path);
      stored = sink.rowsStored();
    });
  }

  // One value of a generated row for column: keys NULL, unassigned or empty now and then, rows
  // without time or day, durations missing, texts with Latin-1 letters and longer than their
  // column.
  static void AddValue(TRow& row, const std::string& column, TDay day, int i, const std::string& server) {
    if (column == "lg_Server") return row.addText(server);
    if (column == "lg_Date") return i % 41 == 0 ? row.addNull() : row.addDate(i % 3 ? day : AddDays(day, 1));
    if (column == "lg_Time") return i % 37 == 0 ? row.addNull() : row.addTime((i * 977) % 86400);
    if (column == "lg_Duration") return i % 4 == 0 ? row.addNull() : row.addQuotedInteger(i % 9);
    if (column == "lg_Size") return row.addQuotedInteger(100 * i + 7);
    if (column == "lg_FromIP") return i % 6 == 0 ? row.addText("") : row.addText("10.0.0." + std::to_string(i % 5));
    if (column == "lg_FromDomain" || column == "lg_ToDomain") {
      if (i % 5 == 0) return row.addNull();
      if (i % 11 == 0) return row.addUnassigned();
      return row.addText(i % 2 ? "d" + std::to_string(i % 3) + ".com" : "D\xe9" + std::to_string(i % 3) + ".COM");
    }
    if (column == "lg_FromAccount" || column == "lg_ToAccount") {
      if (i % 7 == 0) return row.addNull();
      if (i % 13 == 0) return row.addText(std::string(130, 'a' + i % 3));  // cut to 100
      return row.addText("u" + std::to_string(i % 4));
    }
    if (column == "lg_ClientSession") return row.addText(i % 3 ? "N" : "Y");
    if (column == "lg_Error") {
      const char* errors[] = {"OK", "UNK", "OK", "DNSBL"};
      return row.addText(errors[i % 4]);
    }
    if (column == "lg_LogRows") return row.addInteger(i % 5);
    if (column == "lg_Log") return row.addUnassigned();
    if (column == "lg_DNSBL") return row.addText("");
    return row.addText("N");
  }

  // count generated rows of server through the prepared sink; throws after them when fail. odd
  // replaces the size of every tenth row by a value the summaries cannot add up themselves.
  void ImportRows(TDay day, int count, const std::string& server, bool fail = false, bool odd = false) {
    TPreparedRowSink sink(db, 16);  // several blocks
    TSinkSpec spec;
    ledger.Record(Source(day, Q(server)), [&](long long& stored) {
      sink.begin(spec.table);
      TRow row;
      for (int i = 0; i < count; ++i) {
        row.clear();
        for (const std::string& column : spec.table.columns) {
          if (odd && column == "lg_Size" && i % 10 == 0)
            row.addFloat(1.5);
          else
            AddValue(row, column, day, i, server);
        }
        sink.store(row);
      }
      sink.finish();
      stored = sink.rowsStored();
      if (fail) throw TError("disk full");
    });
  }

  // The SMTP analyzer's table: its columns in its order.
  struct TSinkSpec {
    TSinkSpec() {
      testing::TMemoryRowSink unused;
      table = MakeLogAnalyzer(ltSMTP, unused)->TableSpec();
    }
    TTableSpec table;
  };

  // Equal, key by key, to a fresh rebuild from the raw rows (rolled back), every day summarized
  // and the mark at the last row.
  void ExpectExact(const char* where) {
    SCOPED_TRACE(where);
    testing::ExpectSummariesAsRebuilt(db);
    EXPECT_EQ(Count("SELECT sm_LastAI FROM smtp_sum_mark"), Count("SELECT MAX(lg_AI) FROM smtp"));
  }

  qint64 Count(const QString& sql) { return db.Query(sql).rows.at(0).at(0).toLongLong(); }
  // Rows of the hour summary beyond one per key: sums appended by later imports.
  qint64 AppendedHourRows() {
    return Count("SELECT COUNT(*) FROM smtp_sum_hour") -
           Count("SELECT COUNT(*) FROM (SELECT DISTINCT sm_Date,sm_Hour,sm_Server,sm_ClientSession,sm_Error FROM "
                 "smtp_sum_hour)");
  }

  const TDay day1 = EncodeDate(2024, 3, 1);
  TTempDir dir;
  Connection db;
  TImportLedger ledger{db};
  int files_ = 0;
};

TEST_F(SummaryAggregatorTest, ImportsAddTheirSumsToTheDaysTheyStore) {
  ImportLog(testing::FixtureDayFolder() + "s20070131.log", "main");
  ExpectExact("the fixture day");
  ImportRows(day1, 400, "main");
  ExpectExact("generated rows with NULL, unassigned and empty keys, rows without time or day");
  ImportRows(day1, 300, "mx2");
  ExpectExact("the same days of another server");
  EXPECT_EQ(AppendedHourRows(), 0);
  // A second file of the same server and days: its sums go beside the first one's.
  ImportRows(day1, 200, "main");
  ExpectExact("the same days and server again");
  EXPECT_GT(AppendedHourRows(), 0);
}

TEST_F(SummaryAggregatorTest, AFailedImportKeepsItsRowsAndTheirSummaries) {
  ImportRows(day1, 100, "main");
  EXPECT_THROW(ImportRows(day1, 50, "main", true), TError);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM smtp"), 150);
  ExpectExact("after the failed import");
}

TEST_F(SummaryAggregatorTest, AValueItCannotAddUpLeavesItsDayToTheStoredRows) {
  ImportRows(day1, 100, "main");
  ImportRows(day1, 100, "main", false, true);
  EXPECT_GT(Count("SELECT COUNT(*) FROM smtp WHERE typeof(lg_Size)='real'"), 0);
  ExpectExact("a size that is no integer");
}

TEST_F(SummaryAggregatorTest, AnImportIntoAnOlderDatabaseLeavesTheOlderDaysDirty) {
  ImportRows(day1, 60, "main");
  for (const QString& sql : DropSummaryTablesStatements(ssSQLite)) db.Execute(sql);
  for (const QString& sql : DropSummaryTriggersStatements(ssSQLite)) db.Execute(sql);
  ledger.EnsureTable();
  const TDay day2 = AddDays(day1, 10);
  ImportRows(day2, 60, "main");
  const TSummaryFreshness freshness = ReadSummaryFreshness(db, std::nullopt, std::nullopt);
  EXPECT_EQ(freshness.unsummarized, (std::vector<TDay>{day1, AddDays(day1, 1)}));
  EXPECT_TRUE(ReadSummaryFreshness(db, day2, AddDays(day2, 1)).Usable());
  EXPECT_EQ(Count(QStringLiteral("SELECT SUM(sm_Count) FROM smtp_sum_hour")),
            Count(QStringLiteral("SELECT COUNT(*) FROM smtp WHERE lg_Date>='%1'").arg(Q(FormatDay(day2)))));
}

TEST_F(SummaryAggregatorTest, RowsATriggerLeavesOutAreNotInTheSums) {
  // Every tenth row is left out by a trigger of someone else's, which notes it in a table of its
  // own: the connection changed as many rows as the import took, but stored fewer.
  db.Execute(QStringLiteral("CREATE TABLE left_out(size INTEGER)"));
  db.Execute(QStringLiteral("CREATE TRIGGER leave_out BEFORE INSERT ON smtp WHEN NEW.lg_Size % 1000 = 7 BEGIN "
                            "INSERT INTO left_out VALUES(NEW.lg_Size); SELECT RAISE(IGNORE); END"));
  ImportRows(day1, 300, "main");
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM left_out")), 30);
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM smtp")), 270);
  ExpectExact("rows left out");
}

TEST_F(SummaryAggregatorTest, ARebuildAddsUpTheRowsInOnePassAsTheStatementsGroupThem) {
  const TDay day2 = AddDays(day1, 5);
  ImportRows(day1, 300, "main");
  ImportRows(day2, 100, "mx2");
  ImportRows(day1, 50, "mx2");  // day1's rows before and after day2's
  // Values stored outside KVT that only SQLite itself turns into the figures: an hour that starts
  // with a blank, a blob for a key, a size given as text.
  db.Execute(QStringLiteral("INSERT INTO smtp(lg_Date,lg_Time,lg_FromIP,lg_Size,lg_Error) VALUES('%1',' 7:00:00',"
                            "'1.2.3.4',5,'OK'),('%2','08:00:00',X'00',6,'OK'),('%2','09:00:00','1.2.3.4','12','OK')")
                 .arg(Q(FormatDay(day1)), Q(FormatDay(AddDays(day2, 1)))));
  const auto indexes = [this] {
    QStringList names;
    for (const QVariantList& row :
         db.Query("SELECT name FROM sqlite_master WHERE type='index' AND tbl_name LIKE 'smtp_sum_%'").rows)
      names << row.value(0).toString();
    names.sort();
    return names;
  };
  const QStringList before = indexes();
  // The full rebuild empties the sums without zeroing their pages, and gives the connection its
  // own setting back.
  db.Execute(QStringLiteral("PRAGMA secure_delete=1"));
  const int days = 4;  // both days and the ones after them
  EXPECT_EQ(TSummaryRebuild(db, std::nullopt, std::nullopt).Run(), days);
  ExpectExact("full rebuild");
  EXPECT_EQ(indexes(), before);
  EXPECT_EQ(Count(QStringLiteral("PRAGMA secure_delete")), 1);
  EXPECT_EQ(AppendedHourRows(), 0);
  EXPECT_EQ(TSummaryRebuild(db, day2, day2).Run(), 1);
  ExpectExact("one day");
}

// Past its key limit an import's adding up gives up and lets go of its sums: its days are rebuilt
// from the stored rows, and a huge import costs no more memory than the limit.
TEST(SummaryAggregatorLimitTest, PastItsKeyLimitItGivesUpAndFreesItsSums) {
  TSummaryAggregator sums;
  sums.keyLimit = 100;
  std::vector<std::string> accounts;
  for (int i = 0; i < 200; ++i) accounts.push_back("user" + std::to_string(i));
  std::vector<TSummaryRow> rows(accounts.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    TSummaryRow& row = rows[i];
    row.date = {TSummaryValue::Kind::Text, 0, "2024-03-01"};
    row.time = {TSummaryValue::Kind::Text, 0, "10:00:00"};
    row.size = {TSummaryValue::Kind::Integer, 5, {}};
    row.server = row.clientSession = row.error = row.fromDomain = {TSummaryValue::Kind::Text, 0, "x"};
    row.fromAccount = row.toAccount = {TSummaryValue::Kind::Text, 0, accounts[i]};
  }
  const auto take = [&](std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) sums.Take(rows[i]);
    sums.Flush();
  };
  take(0, 20);
  EXPECT_FALSE(sums.Inexact());
  EXPECT_EQ(sums.KeyCount(TSummaryAggregator::TPart::Accounts), 40u);  // each row's sender and recipient
  take(20, rows.size());
  EXPECT_TRUE(sums.Inexact());
  EXPECT_EQ(sums.KeyCount(), 0u);
  EXPECT_EQ(sums.RowsTaken(), 200);
}

// A key holds the id of its server, session type and result code in 15 bits: past 32,768 of
// them (only a log of made-up servers has that many) the aggregation gives up instead of mixing
// their sums, and the days are rebuilt from the stored rows.
TEST(SummaryAggregatorLimitTest, PastTheIdsAKeyHoldsItGivesUp) {
  TSummaryAggregator sums;
  TSummaryRow row;
  row.date = {TSummaryValue::Kind::Text, 0, "2024-03-01"};
  row.time = {TSummaryValue::Kind::Text, 0, "10:00:00"};
  row.size = {TSummaryValue::Kind::Integer, 5, {}};
  row.clientSession = row.error = row.fromDomain = row.fromAccount = {TSummaryValue::Kind::Text, 0, "x"};
  std::string server;
  for (int i = 0; i < 0x8000; ++i) {
    server = std::to_string(i);
    row.server = {TSummaryValue::Kind::Text, 0, server};
    sums.Take(row);
  }
  sums.Flush();
  ASSERT_FALSE(sums.Inexact());
  EXPECT_EQ(sums.KeyCount(TSummaryAggregator::TPart::Hours), 0x8000u);
  row.server = {TSummaryValue::Kind::Text, 0, "one more"};
  sums.Take(row);
  sums.Flush();
  EXPECT_TRUE(sums.Inexact());
  EXPECT_EQ(sums.KeyCount(), 0u);
}

}  // namespace
}  // namespace kvt
