#include <gtest/gtest.h>

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <functional>
#include <string>

#include "core/kvt_error.h"
#include "db/connection.h"
#include "db/import_ledger.h"
#include "db/summary_rebuild.h"
#include "db/summary_store.h"
#include "db/summary_tables.h"
#include "db/table_statements.h"
#include "tests/support/summary_contents.h"
#include "tests/support/temp_dir.h"

namespace kvt {
namespace {

using testing::TTempDir;

QString Q(const std::string& text) { return QString::fromStdString(text); }
QString DayText(TDay day) { return Q(FormatDay(day)); }

// The summaries after every writer of KVT: equal to a fresh rebuild from the raw rows, with no
// day left unsummarized. Changes made outside KVT show as exactly the days they touched.
class SummaryMaintenanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db.Open(Q("Provider=SQLite;Data Source=" + dir.file("kvt.db")), ssSQLite);
    CreateLogTables(db);
  }
  void TearDown() override {
    if (QSqlDatabase::contains(kOutside)) {
      QSqlDatabase::database(kOutside).close();
      QSqlDatabase::removeDatabase(kOutside);
    }
  }

  // An import through the ledger of `rows` sessions of the server on day (plus one on the next
  // day: sessions cross midnight), with varied keys, NULLs among them; throws after them when fail.
  long long Import(TDay day, int rows, const QString& server = "main", bool fail = false) {
    const std::string file = "s" + std::to_string(++files_) + ".log";
    dir.write(file, "line " + std::to_string(files_) + "\r\n");
    const QString name = Q(dir.file(file));
    const TImportSource source{ltSMTP, server, TImportLedger::kProgramImporter, day, name, ReadFileFingerprint(name)};
    return ledger.Record(source, [&](long long& stored) {
      for (int i = 0; i <= rows; ++i) {
        const TDay rowDay = i == rows ? AddDays(day, 1) : day;
        db.Execute(RowInsert(server, rowDay, i));
        ++stored;
      }
      if (fail) throw TError("disk full");
    });
  }

  static QString RowInsert(const QString& server, TDay day, int i) {
    const QString domain = i % 5 == 0 ? "NULL" : QStringLiteral("'d%1.com'").arg(i % 3);
    const QString account = i % 7 == 0 ? "NULL" : QStringLiteral("'u%1'").arg(i % 4);
    const QString ip = i % 6 == 0 ? "NULL" : QStringLiteral("'10.0.0.%1'").arg(i % 5);
    const QString duration = i % 4 == 0 ? "NULL" : QString::number(i % 9);
    const char* errors[] = {"OK", "UNK", "OK", "DNSBL"};
    return QStringLiteral(
               "INSERT INTO smtp(lg_Server,lg_Date,lg_Time,lg_FromDomain,lg_FromAccount,lg_ToDomain,lg_ToAccount,"
               "lg_FromIP,lg_Size,lg_Duration,lg_ClientSession,lg_Error) VALUES('%1','%2','%3:%4:00',%5,%6,%7,%8,%9,"
               "%10,%11,'%12','%13')")
        .arg(server, DayText(day), QString::number(i % 24).rightJustified(2, '0'),
             QString::number(i % 60).rightJustified(2, '0'), domain, account,
             i % 2 ? domain : QStringLiteral("'other.org'"), account, ip)
        .arg(100 * i + 7)
        .arg(duration, i % 3 ? "N" : "Y", errors[i % 4]);
  }

  // The summary tables' contents, ordered, as text.
  QStringList Contents() { return testing::GroupedSummaryContents(db); }

  // Equal to a fresh rebuild (rolled back afterwards), and every day summarized.
  void ExpectExact(const char* where) {
    SCOPED_TRACE(where);
    testing::ExpectSummariesAsRebuilt(db);
    EXPECT_EQ(Mark(), MaxKey());
  }

  std::vector<TDay> Unsummarized() { return ReadSummaryFreshness(db, std::nullopt, std::nullopt).unsummarized; }
  qint64 Count(const QString& sql) { return db.Query(sql).rows.at(0).at(0).toLongLong(); }
  qint64 Mark() { return Count("SELECT sm_LastAI FROM smtp_sum_mark"); }
  qint64 MaxKey() { return Count("SELECT COALESCE(MAX(lg_AI),0) FROM smtp"); }

  // A plain second connection, as the sqlite3 shell or another program would change the file.
  void Outside(const QString& sql) {
    if (!QSqlDatabase::contains(kOutside)) {
      QSqlDatabase outside = QSqlDatabase::addDatabase("QSQLITE", kOutside);
      outside.setDatabaseName(Q(dir.file("kvt.db")));
      ASSERT_TRUE(outside.open());
    }
    QSqlQuery query(QSqlDatabase::database(kOutside));
    ASSERT_TRUE(query.exec(sql)) << query.lastError().text().toStdString();
  }

  static constexpr const char* kOutside = "outside";
  const TDay day1 = EncodeDate(2024, 3, 1);
  const TDay day2 = EncodeDate(2024, 3, 5);
  TTempDir dir;
  Connection db;
  TImportLedger ledger{db};
  int files_ = 0;
};

TEST_F(SummaryMaintenanceTest, ImportsAddTheirRowsInTheirTransaction) {
  EXPECT_EQ(Import(day1, 50), 51);
  ExpectExact("first import");
  Import(day2, 30, "mx2");
  ExpectExact("second day, another server");
  // A second file of a day that has summaries already, and an import that fails half way: what
  // it stored stays, summarized.
  Import(day1, 20, "mx2");
  ExpectExact("same day again");
  EXPECT_THROW(Import(day2, 10, "main", true), TError);
  ExpectExact("failed import");
  EXPECT_EQ(Count(QStringLiteral("SELECT SUM(sm_Count) FROM smtp_sum_hour WHERE sm_Date='%1'").arg(DayText(day1))),
            Count(QStringLiteral("SELECT COUNT(*) FROM smtp WHERE lg_Date='%1'").arg(DayText(day1))));
}

TEST_F(SummaryMaintenanceTest, EveryDeletionRecomputesTheDaysItTouched) {
  const TDay today = LocalToday();
  const struct {
    const char* name;
    std::function<void(TImportLedger&)> remove;
  } cases[] = {
      {"day", [&](TImportLedger& l) { l.DeleteLogDay(kTableMaskAll, day1); }},
      {"a server's day", [&](TImportLedger& l) { l.DeleteLogDay(kTableMaskSMTP, day1, "mx2"); }},
      {"year", [&](TImportLedger& l) { l.DeleteLogYear(2024); }},
      {"a server's year", [&](TImportLedger& l) { l.DeleteLogYear(2024, "main"); }},
      {"older than", [&](TImportLedger& l) { l.DeleteLogsOlderThan(ltSMTP, 5); }},
      {"empty table", [&](TImportLedger& l) { l.EmptyLogTable(ltSMTP); }},
      {"one import", [&](TImportLedger& l) { l.DeleteImport(l.ImportsOfDay(day1, QStringLiteral("mx2")).at(0)); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    db.Close();
    TearDown();
    QFile::remove(Q(dir.file("kvt.db")));
    SetUp();
    Import(day1, 40);
    Import(day1, 25, "mx2");
    Import(day2, 30);
    Import(AddDays(today, -10), 20);
    Import(AddDays(today, -2), 15);
    c.remove(ledger);
    ExpectExact(c.name);
    // And the next import finds them exact to add to.
    Import(day2, 12, "mx2");
    ExpectExact("import after it");
  }
}

TEST_F(SummaryMaintenanceTest, ChangesOutsideKvtShowAsTheDaysTheyTouched) {
  Import(day1, 30);
  Import(day2, 30);
  ExpectExact("imported");

  Outside(QStringLiteral("DELETE FROM smtp WHERE lg_Date='%1' AND lg_Error='UNK'").arg(DayText(day1)));
  EXPECT_EQ(Unsummarized(), std::vector<TDay>{day1});
  const TDay day3 = EncodeDate(2024, 4, 2);
  Outside(RowInsert("main", day3, 3));
  EXPECT_EQ(Unsummarized(), (std::vector<TDay>{day1, day3}));
  Outside(QStringLiteral("UPDATE smtp SET lg_Date='%1' WHERE lg_AI=5").arg(DayText(EncodeDate(2024, 4, 9))));
  EXPECT_EQ(Unsummarized(), (std::vector<TDay>{day1, day3, EncodeDate(2024, 4, 9)}));

  // A KVT import moves the mark past them and keeps them unsummarized; a rebuild clears them.
  Import(EncodeDate(2024, 5, 1), 10);
  EXPECT_EQ(Unsummarized(), (std::vector<TDay>{day1, day3, EncodeDate(2024, 4, 9)}));
  {
    TSummaryTransaction rebuild(db);
    TSummaryStore(db).RebuildRange(std::nullopt, std::nullopt);
    TSummaryStore(db).SetMark();
    rebuild.Commit();
  }
  ExpectExact("rebuilt");
}

TEST_F(SummaryMaintenanceTest, KeysHandedOutAgainAfterAnOutsideDeleteStayAboveTheMark) {
  Import(day1, 20);
  Import(day2, 20);  // its rows hold the highest keys, the last on the day after
  ExpectExact("imported");
  const qint64 top = MaxKey();
  // SQLite gives the next row the key after the highest left: the deleted keys come back.
  Outside(QStringLiteral("DELETE FROM smtp WHERE lg_AI>%1").arg(top - 5));
  Outside(RowInsert("main", EncodeDate(2024, 6, 1), 1));
  EXPECT_EQ(MaxKey(), top - 4);
  EXPECT_EQ(Unsummarized(), (std::vector<TDay>{day2, AddDays(day2, 1), EncodeDate(2024, 6, 1)}));
  // KVT's own deletion of the newest day: the mark follows the keys down, the day's rows go.
  ledger.DeleteLogDay(kTableMaskSMTP, EncodeDate(2024, 6, 1));
  Outside(RowInsert("main", EncodeDate(2024, 6, 2), 2));
  EXPECT_EQ(Unsummarized(), (std::vector<TDay>{day2, AddDays(day2, 1), EncodeDate(2024, 6, 2)}));
}

TEST_F(SummaryMaintenanceTest, AnOlderDatabaseGetsTheTablesAndItsNextImportsDaysSummarized) {
  // As an older KVT made it: the log tables and the ledger, no summaries, rows of two days.
  for (const QString& sql : DropSummaryTriggersStatements(ssSQLite)) db.Execute(sql);
  for (const QString& sql : DropSummaryTablesStatements(ssSQLite)) db.Execute(sql);
  for (int i = 0; i < 10; ++i) db.Execute(RowInsert("main", day1, i));
  for (int i = 0; i < 10; ++i) db.Execute(RowInsert("main", day2, i));

  ledger.EnsureTable();
  ASSERT_TRUE(TSummaryStore(db).TablesExist());
  EXPECT_FALSE(ReadSummaryFreshness(db, std::nullopt, std::nullopt).built);
  ledger.EnsureTable();  // once there, they stay as they are

  const TDay day3 = EncodeDate(2024, 3, 9);
  Import(day3, 10);
  const TSummaryFreshness after = ReadSummaryFreshness(db, std::nullopt, std::nullopt);
  EXPECT_TRUE(after.built);
  EXPECT_EQ(after.unsummarized, (std::vector<TDay>{day1, day2}));
  EXPECT_TRUE(ReadSummaryFreshness(db, day3, AddDays(day3, 1)).Usable());
  EXPECT_EQ(Count(QStringLiteral("SELECT SUM(sm_Count) FROM smtp_sum_hour WHERE sm_Date='%1'").arg(DayText(day3))),
            10);
}

// Several importers may make a new database at once: the summaries another one already keeps
// for its rows stay; leftovers beside an empty smtp table go.
TEST_F(SummaryMaintenanceTest, NewSummariesReplaceWhateverWasThere) {
  Import(day1, 10);
  EXPECT_NO_THROW(TSummaryStore(db).CreateForNewTable());  // tables and triggers there already
  ExpectExact("another importer's rows");
  Outside("DROP TRIGGER smtp_sum_deleted");
  Outside("DELETE FROM smtp");
  EXPECT_NO_THROW(TSummaryStore(db).CreateForNewTable());
  EXPECT_EQ(Mark(), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM smtp_sum_hour"), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM smtp_sum_days"), 0);
  // The triggers watch again.
  Import(day1, 10);
  Outside(QStringLiteral("DELETE FROM smtp WHERE lg_AI=%1").arg(MaxKey() - 1));
  EXPECT_EQ(Count("SELECT COUNT(*) FROM smtp_sum_days WHERE sm_State='dirty'"), 1);
}

TEST_F(SummaryMaintenanceTest, DroppingTheSmtpTableTakesItsSummariesAlong) {
  Import(day1, 10);
  DropLogTable(db, ltSMTP);
  EXPECT_FALSE(TSummaryStore(db).TablesExist());
  for (int logType = ltPOP3; logType < kLogTypeCount; ++logType) DropLogTable(db, TLogType(logType));
  for (const QString& sql : DropImportsTableStatement(ssSQLite)) db.Execute(sql);
  CreateLogTables(db);
  EXPECT_TRUE(ReadSummaryFreshness(db, std::nullopt, std::nullopt).Usable());
  Import(day1, 10);
  ExpectExact("recreated");
}

TEST_F(SummaryMaintenanceTest, ACancelledRebuildLeavesWholeDays) {
  // Rows of four days stored outside KVT: none summarized.
  const std::vector<TDay> days = {day1, AddDays(day1, 1), day2, AddDays(day2, 1)};
  for (const TDay day : days)
    for (int i = 0; i < 5; ++i) Outside(RowInsert("main", day, i));
  ASSERT_EQ(Unsummarized(), days);

  TSummaryRebuild rebuild(db, std::nullopt, std::nullopt);
  std::vector<int> seen;
  rebuild.OnProgress = [&](const TSummaryRebuild::TProgress& p) {
    seen.push_back(p.daysDone);
    EXPECT_EQ(p.dayCount, 4);
    if (p.daysDone == 2) rebuild.Cancel();
  };
  EXPECT_EQ(rebuild.Run(), 2);
  EXPECT_EQ(seen, (std::vector<int>{1, 2}));
  EXPECT_EQ(Unsummarized(), (std::vector<TDay>{day2, AddDays(day2, 1)}));

  // The rest, by a range; then a second full run changes nothing.
  EXPECT_EQ(TSummaryRebuild(db, day2, AddDays(day2, 1)).Run(), 2);
  ExpectExact("rest rebuilt");
  const QStringList once = Contents();
  EXPECT_EQ(TSummaryRebuild(db, std::nullopt, std::nullopt).Run(), 4);
  EXPECT_EQ(Contents(), once);
}

}  // namespace
}  // namespace kvt
