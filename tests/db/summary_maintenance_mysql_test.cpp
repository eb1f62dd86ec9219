/*
 * Checks that the summaries on a MariaDB server stay equal to a fresh rebuild after ledger imports
 * and after each ledger deletion. It also checks that rows changed by a separate connection show
 * up as exactly the days they touched, and that importers creating the summary tables at the same
 * moment all succeed. Every test returns at once when the fixture reports itself skipped. Rows go
 * in through RowInsert, either inside Import's ledger record or through Outside's own connection.
 * Each check compares the summary tables with a rebuild through testing::ExpectSummariesAsRebuilt.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QString>
#include <functional>
#include <latch>
#include <thread>

#include "core/kvt_error.h"
#include "db/connection.h"
#include "db/import_ledger.h"
#include "db/summary_rebuild.h"
#include "db/summary_store.h"
#include "db/summary_tables.h"
#include "db/table_statements.h"
#include "tests/support/mariadb_server.h"
#include "tests/support/summary_contents.h"
#include "tests/support/temp_dir.h"

namespace kvt {
namespace {

QString DayText(TDay day) { return QString::fromStdString(FormatDay(day)); }

// The summaries on MariaDB: imports in the import's table lock, deletions in their transaction,
// the triggers marking days changed by another connection.
class SummaryMaintenanceMySqlTest : public testing::TMariaDbTest {
 protected:
  void SetUp() override {
    TMariaDbTest::SetUp();
    // With no server to test against, the log tables and the ledger are not made; the tests check
    // IsSkipped again themselves.
    if (IsSkipped()) return;
    CreateLogTables(*connection);
    ledger = std::make_unique<TImportLedger>(*connection);
  }

  // Every call writes a file with distinct content, so each import has its own fingerprint in the
  // ledger; the value returned is whatever Record returns.
  long long Import(TDay day, int rows, const QString& server = "main") {
    const std::string file = "s" + std::to_string(++files_) + ".log";
    dir.write(file, "line " + std::to_string(files_) + "\r\n");
    const QString name = QString::fromStdString(dir.file(file));
    const TImportSource source{ltSMTP, server, TImportLedger::kProgramImporter, day, name, ReadFileFingerprint(name)};
    return ledger->Record(source, [&](long long& stored) {
      // rows+1 inserts: for rows=40 that is 40 on day plus the 41st on the next day, like a
      // session that crosses midnight.
      for (int i = 0; i <= rows; ++i) {
        connection->Execute(RowInsert(server, i == rows ? AddDays(day, 1) : day, i));
        ++stored;
      }
    });
  }

  static QString RowInsert(const QString& server, TDay day, int i) {
    const QString domain = i % 5 == 0 ? "NULL" : QStringLiteral("'D%1.com'").arg(i % 3);
    const QString account = i % 7 == 0 ? "NULL" : QStringLiteral("'u%1'").arg(i % 4);
    const QString ip = i % 6 == 0 ? "NULL" : QStringLiteral("'10.0.0.%1'").arg(i % 5);
    const QString duration = i % 4 == 0 ? "NULL" : QString::number(i % 9);
    const char* errors[] = {"OK", "UNK", "OK", "DNSBL"};
    return QStringLiteral(
               "INSERT INTO smtp(lg_Server,lg_Date,lg_Time,lg_FromDomain,lg_FromAccount,lg_ToDomain,lg_ToAccount,"
               "lg_FromIP,lg_Size,lg_Duration,lg_ClientSession,lg_Error) VALUES('%1','%2','%3:00:00',%4,%5,%6,%7,%8,"
               "%9,%10,'%11','%12')")
        .arg(server, DayText(day), QString::number(i % 24), i % 2 ? domain : domain.toLower(), account,
             QStringLiteral("'other.org'"), account, ip)
        .arg(100 * i + 7)
        .arg(duration, i % 3 ? "N" : "Y", errors[i % 4]);
  }

  void ExpectExact(const char* where) {
    SCOPED_TRACE(where);
    testing::ExpectSummariesAsRebuilt(*connection);
  }

  std::vector<TDay> Unsummarized() {
    return ReadSummaryFreshness(*connection, std::nullopt, std::nullopt).unsummarized;
  }

  // Another client of the server, as the mariadb shell would be.
  void Outside(const QString& sql) {
    Connection other;
    other.Open(connectionString, ssMySQL);
    other.Execute(sql);
  }

  testing::TTempDir dir;
  std::unique_ptr<TImportLedger> ledger;
  int files_ = 0;
  const TDay day1 = EncodeDate(2024, 3, 1);
  const TDay day2 = EncodeDate(2024, 3, 5);
};

TEST_F(SummaryMaintenanceMySqlTest, ImportsAndDeletionsKeepThemExact) {
  if (IsSkipped()) return;
  Import(day1, 40);
  Import(day1, 25, "mx2");
  Import(day2, 30);
  // Ten days back, so that DeleteLogsOlderThan with 5 days further down has rows to remove.
  Import(AddDays(LocalToday(), -10), 20);
  ExpectExact("imported");
  ledger->DeleteLogDay(kTableMaskSMTP, day1, "mx2");
  ExpectExact("a server's day");
  ledger->DeleteImport(ledger->ImportsOfDay(day2).at(0));
  ExpectExact("an import");
  ledger->DeleteLogsOlderThan(ltSMTP, 5);
  ExpectExact("older than");
  // Rows are imported again so that the year deletion and the emptying below each have rows to act
  // on.
  Import(day2, 10);
  ledger->DeleteLogYear(2024);
  ExpectExact("year");
  Import(day2, 10);
  ledger->EmptyLogTable(ltSMTP);
  ExpectExact("empty");
  Import(day1, 10);
  ExpectExact("import after emptying");
}

TEST_F(SummaryMaintenanceMySqlTest, ChangesOfAnotherClientShowAsTheirDays) {
  if (IsSkipped()) return;
  Import(day1, 30);
  Import(day2, 30);
  ExpectExact("imported");
  Outside(QStringLiteral("DELETE FROM smtp WHERE lg_Date='%1' AND lg_Error='UNK'").arg(DayText(day1)));
  EXPECT_EQ(Unsummarized(), std::vector<TDay>{day1});
  const TDay day3 = EncodeDate(2024, 4, 2);
  Outside(RowInsert("main", day3, 3));
  EXPECT_EQ(Unsummarized(), (std::vector<TDay>{day1, day3}));
  Outside(QStringLiteral("UPDATE smtp SET lg_Size=1 WHERE lg_Date='%1'").arg(DayText(day2)));
  EXPECT_EQ(Unsummarized(), (std::vector<TDay>{day1, day2, day3}));
  // The newest rows deleted and one more stored: never below the mark.
  const qint64 top = connection->Query("SELECT MAX(lg_AI) FROM smtp").rows.at(0).at(0).toLongLong();
  // Removing the three newest keys drops day2's last rows, including its next-day row; that is why
  // AddDays(day2, 1) joins the unsummarized days below.
  Outside(QStringLiteral("DELETE FROM smtp WHERE lg_AI>%1").arg(top - 3));
  const TDay day4 = EncodeDate(2024, 6, 1);
  Outside(RowInsert("main", day4, 1));
  EXPECT_EQ(Unsummarized(), (std::vector<TDay>{day1, day2, AddDays(day2, 1), day3, day4}));
  {
    // The rebuild and SetMark run inside one summary transaction and become visible together only
    // at Commit.
    TSummaryTransaction rebuild(*connection);
    TSummaryStore(*connection).RebuildRange(std::nullopt, std::nullopt);
    TSummaryStore(*connection).SetMark();
    rebuild.Commit();
  }
  ExpectExact("rebuilt");
}

// Several importers starting at once on a new database (or one made before the summaries) all
// make the summary tables, their indexes and triggers: whoever comes second finds them there.
TEST_F(SummaryMaintenanceMySqlTest, ImportersCreatingTheSummariesAtOnceAllSucceed) {
  if (IsSkipped()) return;
  constexpr int kImporters = 4;
  // The first round creates the summaries as for a new smtp table; the second only runs
  // EnsureTable, as on a database made before the summaries existed.
  for (const bool newTable : {true, false}) {
    SCOPED_TRACE(newTable ? "a new smtp table" : "an older database");
    // Triggers are dropped before tables, and both are dropped each round, so every round starts
    // without summaries.
    for (const QString& sql : DropSummaryTriggersStatements(ssMySQL) + DropSummaryTablesStatements(ssMySQL))
      connection->Execute(sql);
    std::latch start(kImporters);
    std::vector<std::string> errors(kImporters);
    std::vector<std::thread> importers;
    for (int i = 0; i < kImporters; ++i)
      importers.emplace_back([&, i] {
        try {
          Connection own;
          own.Open(connectionString, ssMySQL);
          // All four threads wait here, so the creation statements race against one another.
          start.arrive_and_wait();
          if (newTable) TSummaryStore(own).CreateForNewTable();
          TImportLedger(own).EnsureTable();
        } catch (const std::exception& error) {
          // Each thread writes only its own slot, and join completes before the slots are read.
          errors[i] = error.what();
        }
      });
    for (std::thread& importer : importers) importer.join();
    for (const std::string& error : errors) EXPECT_EQ(error, "");
    const auto count = [&](const QString& sql) { return connection->Query(sql).rows.at(0).at(0).toInt(); };
    // The underscores are escaped because _ is a single-character wildcard in LIKE.
    EXPECT_EQ(count("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA=DATABASE() AND TABLE_NAME "
                    "LIKE 'smtp\\_sum\\_%'"),
              SummaryTableNames().size());
    EXPECT_EQ(count("SELECT COUNT(*) FROM information_schema.TRIGGERS WHERE TRIGGER_SCHEMA=DATABASE() AND "
                    "EVENT_OBJECT_TABLE='smtp'"),
              SummaryTriggerNames(ssMySQL).size());
    // Once made, the next importer leaves them as they are (no DDL beside others' imports).
    const auto triggers = [&] {
      return connection->Query("SELECT TRIGGER_NAME,CREATED FROM information_schema.TRIGGERS WHERE "
                               "TRIGGER_SCHEMA=DATABASE() ORDER BY TRIGGER_NAME")
          .rows;
    };
    // CREATED stays the same only if EnsureTable left the existing triggers in place rather than
    // making them again.
    const auto made = triggers();
    TImportLedger(*connection).EnsureTable();
    EXPECT_EQ(triggers(), made);
    if (newTable) {
      // A new table gets a mark row whose last key is 0.
      EXPECT_EQ(count("SELECT COUNT(*) FROM smtp_sum_mark WHERE sm_LastAI<>0"), 0);
      EXPECT_GE(count("SELECT COUNT(*) FROM smtp_sum_mark"), 1);
    }
    Import(day1, 10);
    // An older database's earlier days wait for a rebuild.
    if (!newTable) TSummaryRebuild(*connection, std::nullopt, std::nullopt).Run();
    ExpectExact("imported after");
  }
}

}  // namespace
}  // namespace kvt
