/*
 * Tests TImportLedger against a real SQLite database in a temporary folder, together with the
 * fingerprints it identifies log files by and the SQL it issues for each dialect. The fixture
 * opens the database and creates the log tables. Source reads a file's fingerprint when it is
 * called, so each test writes a file before building a source for it. Import runs Record with a
 * callback that inserts rows and counts them. The tests then check what Decide, ImportsOfDay,
 * DeleteImport and the bulk deletions make of those records and rows.
 */
#include <gtest/gtest.h>

#include <QString>
#include <string>

#include "core/kvt_error.h"
#include "db/connection.h"
#include "db/file_fingerprint.h"
#include "db/import_ledger.h"
#include "db/table_statements.h"
#include "tests/support/temp_dir.h"

namespace kvt {
namespace {

using testing::TTempDir;

QString Q(const std::string& text) { return QString::fromStdString(text); }

// A real SQLite database with the log tables and the ledger, and log files to import.
class ImportLedgerTest : public ::testing::Test {
 protected:
  // SetUp runs after the members are built, so the ledger holds the connection before it is
  // opened, and every test starts with empty log tables and ledger.
  void SetUp() override {
    db.Open(Q("Provider=SQLite;Data Source=" + dir.file("kvt.db")), ssSQLite);
    CreateLogTables(db);
  }

  // TDay defaults to the fixture's usual day, which the hand-written queries below spell as
  // '2007-01-31'.
  TImportSource Source(const std::string& file, TLogType logType = ltSMTP, const QString& server = "main",
                       TDay day = EncodeDate(2007, 1, 31)) {
    const QString name = Q(dir.file(file));
    // The program is the importer's own, which the first test expects to read back as "kvtimp". A
    // missing file leaves the fingerprint empty rather than throwing.
    return {logType, server, TImportLedger::kProgramImporter, day, name, ReadFileFingerprint(name)};
  }

  // An import that stores rows smtp rows of the server and day (throwing after them when fail).
  long long Import(const TImportSource& source, int rows, bool fail = false) {
    // Record hands the callback a counter to raise for each stored row, and returns the count that
    // was stored.
    return ledger.Record(source, [&](long long& stored) {
      const QString table = Q(LogTableName(source.logType));
      // Each log table prefixes its columns with its own short name, e.g. pop_Server in pop3.
      const QString prefix = source.logType == ltSMTP ? "lg" : source.logType == ltPOP3 ? "pop"
                             : source.logType == ltAntiSpam ? "as" : "av";
      for (int i = 0; i < rows; ++i) {
        // Only server and date are filled in; the engine assigns the key, and the ledger records
        // those keys as the import's firstAI..lastAI range.
        db.Execute(QStringLiteral("INSERT INTO %1(%2_Server,%2_Date) VALUES('%3','%4')")
                       .arg(table, prefix, source.server, Q(FormatDay(source.day))));
        ++stored;
      }
      // Throwing after the inserts leaves rows in the table whose import never finished, which is
      // what the failure tests look at.
      if (fail) throw TError("disk full");
    });
  }

  // Expects a one-cell result; at() throws if the query returns no rows.
  long long Count(const QString& sql) { return db.Query(sql).rows.at(0).at(0).toLongLong(); }
  long long SmtpRows() { return Count("SELECT COUNT(*) FROM smtp"); }
  long long LedgerRows() { return Count("SELECT COUNT(*) FROM imports"); }

  TTempDir dir;
  Connection db;
  // Declared after db because it is built from it. Members are destroyed in reverse order, so the
  // ledger and the connection go before the folder that holds kvt.db.
  TImportLedger ledger{db};
};

TEST_F(ImportLedgerTest, AFinishedImportIsRecordedAndItsFileSkipped) {
  dir.write("s.log", "line one\r\nline two\r\n");
  const TImportSource source = Source("s.log");
  // With nothing recorded yet, there is nothing to replace.
  EXPECT_TRUE(ledger.Decide(source, false).replaced.empty());
  EXPECT_EQ(Import(source, 3), 3);

  const std::vector<TImportRecord> day = ledger.ImportsOfDay(source.day, QStringLiteral("main"));
  ASSERT_EQ(day.size(), 1u);
  const TImportRecord& r = day[0];
  EXPECT_EQ(r.state, "done");
  EXPECT_EQ(r.program, "kvtimp");
  EXPECT_EQ(r.fileName, source.fileName);
  // Each line is 8 characters plus CRLF: 2 × 10 = 20 bytes.
  EXPECT_EQ(r.fileSize, 20);
  EXPECT_EQ(r.rows, 3);
  // The smtp table starts empty, so the three rows take keys 1 to 3.
  EXPECT_EQ(r.firstAI, 1);
  EXPECT_EQ(r.lastAI, 3);
  EXPECT_EQ(r.day, source.day);
  EXPECT_TRUE(r.started.isValid());
  EXPECT_TRUE(r.ended.isValid());

  // The same content under another name is the same log; another server or type is not.
  EXPECT_FALSE(ledger.Decide(source, false).importedUnderAnotherName);
  // Identical bytes in another folder are matched by fingerprint, not by name.
  dir.write("copy/s.log", "line one\r\nline two\r\n");
  const TImportDecision again = ledger.Decide(Source("copy/s.log"), false);
  ASSERT_TRUE(again.alreadyImported);
  EXPECT_EQ(again.alreadyImported->id, r.id);
  EXPECT_TRUE(again.importedUnderAnotherName);
  EXPECT_TRUE(again.replaced.empty());
  // Server and log type are part of a log's identity, so the same file under "bkp" or as POP3
  // matches nothing.
  EXPECT_FALSE(ledger.Decide(Source("s.log", ltSMTP, "bkp"), false).alreadyImported);
  EXPECT_FALSE(ledger.Decide(Source("s.log", ltPOP3), false).alreadyImported);

  // Asked to import again: the earlier import is replaced, not skipped.
  const TImportDecision forced = ledger.Decide(source, true);
  EXPECT_FALSE(forced.alreadyImported);
  ASSERT_EQ(forced.replaced.size(), 1u);
  EXPECT_EQ(forced.replaced[0].id, r.id);
}

TEST_F(ImportLedgerTest, EarlierImportsOfTheSameLogThatAreReplaced) {
  const TDay day = EncodeDate(2007, 1, 31);
  const struct {
    const char* name;
    std::string before;  // the file at the first import
    std::string after;   // the file now
    TDay dayAfter;       // the day the file begins with now
    bool failFirst;
    bool replaced;
  } cases[] = {
      {"grown since", "a\r\nb\r\n", "a\r\nb\r\nc\r\n", day, false, true},
      {"grown past the head", std::string(70000, 'x'), std::string(70000, 'x') + "more", day, false, true},
      {"stopped part-way, unchanged", "a\r\nb\r\n", "a\r\nb\r\n", day, true, true},
      {"stopped part-way, grown since", "a\r\n", "a\r\nb\r\n", day, true, true},
      {"its last line deleted", "a\r\nb\r\nc\r\n", "a\r\nb\r\n", day, false, true},
      {"cut to half", std::string(200000, 'x'), std::string(100000, 'x'), day, false, true},
      {"one line fixed in place", "a\r\nbad\r\nc\r\n", "a\r\nbed\r\nc\r\n", day, false, true},
      {"rewritten whole", "a\r\nb\r\n", "z\r\nb\r\nc\r\n", day, false, true},
      {"grown since, begun a day later than recorded", "a\r\n", "a\r\nb\r\n", day + 1, false, true},
      {"another day's log under the same name", "a\r\nb\r\n", "z\r\nb\r\nc\r\n", day + 1, false, false},
      {"another day's shorter log under the same name", "a\r\nb\r\n", "z\r\n", day + 1, false, false},
  };
  // The cases expect a file under the same name and day to count as the same log, whatever became
  // of its content. With a later day it counts only when it still begins with the recorded
  // content.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from an empty ledger and table, so the keys begin at 1 again in every case.
    db.Execute("DELETE FROM imports");
    db.Execute("DELETE FROM smtp");
    dir.write("s.log", c.before);
    // The failed first import is left in the ledger with its two rows, and it must be replaced
    // like a finished one.
    if (c.failFirst)
      EXPECT_THROW(Import(Source("s.log"), 2, true), TError);
    else
      Import(Source("s.log"), 2);
    dir.write("s.log", c.after);
    // The fourth argument is the day the file now begins with, not the day it was first recorded
    // under.
    const TImportDecision decision = ledger.Decide(Source("s.log", ltSMTP, "main", c.dayAfter), false);
    EXPECT_FALSE(decision.alreadyImported);
    EXPECT_EQ(decision.replaced.size(), c.replaced ? 1u : 0u);
    // Another server's or log type's file of that name is another log.
    EXPECT_TRUE(ledger.Decide(Source("s.log", ltSMTP, "bkp", c.dayAfter), false).replaced.empty());
    EXPECT_TRUE(ledger.Decide(Source("s.log", ltPOP3, "main", c.dayAfter), false).replaced.empty());
  }
}

// Imports stored beside each other by earlier versions (the same log changed in place): the
// next import of the log, and -reimport, replace them all.
TEST_F(ImportLedgerTest, EveryEarlierImportOfTheLogIsReplaced) {
  // Three imports of s.log with different content, each recorded beside the others because no
  // Decide runs between them.
  for (const char* content : {"a\r\nb\r\nc\r\n", "a\r\nb\r\n", "a\r\nB\r\n"}) {
    dir.write("s.log", content);
    Import(Source("s.log"), 2);
  }
  dir.write("other.log", "o\r\n");
  Import(Source("other.log"), 1);
  ASSERT_EQ(LedgerRows(), 4);

  // Only the three imports of s.log match; the one for other.log is left alone.
  const TImportDecision forced = ledger.Decide(Source("s.log"), true);
  EXPECT_FALSE(forced.alreadyImported);
  EXPECT_EQ(forced.replaced.size(), 3u);
  dir.write("s.log", "a\r\n");
  // A changed file with no forcing replaces the same three.
  EXPECT_EQ(ledger.Decide(Source("s.log"), false).replaced.size(), 3u);

  // Each replaced import takes its rows with it; the other log's stay.
  for (const TImportRecord& earlier : forced.replaced) ledger.DeleteImport(earlier);
  // The three deletions remove 2 rows each, leaving the one row of other.log.
  EXPECT_EQ(SmtpRows(), 1);
  EXPECT_EQ(LedgerRows(), 1);
}

TEST_F(ImportLedgerTest, AnImportRecordsTheDaysOfItsRows) {
  dir.write("s.log", "a\r\n");
  // The source's day differs from every row day below, so the recorded days must come from the
  // rows themselves.
  const TImportSource source = Source("s.log", ltSMTP, "main", EncodeDate(2026, 12, 14));
  const struct {
    const char* name;
    std::vector<TDay> rowDays;
    TDay day;
    TDay lastDay;
  } cases[] = {
      {"one day",
       {EncodeDate(2026, 12, 11), EncodeDate(2026, 12, 11)},
       EncodeDate(2026, 12, 11),
       EncodeDate(2026, 12, 11)},
      {"a log spanning days",
       {EncodeDate(2026, 12, 11), EncodeDate(2026, 12, 12), EncodeDate(2026, 12, 10)},
       EncodeDate(2026, 12, 10),
       EncodeDate(2026, 12, 12)},
      {"no rows: the day expected", {}, EncodeDate(2026, 12, 14), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    db.Execute("DELETE FROM imports");
    // Inserting by hand lets each case choose the days its rows carry.
    ledger.Record(source, [&](long long& stored) {
      for (TDay day : c.rowDays) {
        db.Execute(
            QStringLiteral("INSERT INTO smtp(lg_Server,lg_Date) VALUES('main','%1')").arg(Q(FormatDay(day))));
        ++stored;
      }
    });
    const std::vector<TImportRecord> records = ledger.ImportsOfDay(c.day);
    ASSERT_EQ(records.size(), 1u);
    // The record's day is the earliest row day and lastDay the latest. For 11th, 12th and 10th
    // that gives the 10th and the 12th. With no rows, the source's day is kept and lastDay stays
    // 0.
    EXPECT_EQ(records[0].day, c.day);
    EXPECT_EQ(records[0].lastDay, c.lastDay);
  }
}

// A ledger of the version that recorded one day per import gets the last day's column in place
// and keeps its records.
TEST_F(ImportLedgerTest, ALedgerWithoutTheLastDayIsUpgradedInPlace) {
  dir.write("s.log", "a\r\n");
  Import(Source("s.log"), 1);
  // Leaves the ledger as an older schema without the last-day column, while keeping the existing
  // record.
  db.Execute("ALTER TABLE imports DROP COLUMN im_LastDay");
  // While the column is missing, reading the ledger throws TError.
  EXPECT_THROW(ledger.ImportsOfDay(EncodeDate(2007, 1, 31)), TError);

  // EnsureTable adds the missing column and keeps the existing rows; calling it a second time
  // changes nothing.
  ledger.EnsureTable();
  ledger.EnsureTable();  // once there, it stays
  const std::vector<TImportRecord> records = ledger.ImportsOfDay(EncodeDate(2007, 1, 31));
  ASSERT_EQ(records.size(), 1u);
  // The upgraded record has no stored last day, so LastDay() falls back to its single day.
  EXPECT_EQ(records[0].lastDay, 0);
  EXPECT_EQ(records[0].LastDay(), EncodeDate(2007, 1, 31));
  EXPECT_TRUE(ledger.Decide(Source("s.log"), false).alreadyImported);
  dir.write("s.log", "b\r\n");
  Import(Source("s.log"), 2);
  // Imports made after the upgrade store their last day again.
  EXPECT_EQ(ledger.ImportsOfDay(EncodeDate(2007, 1, 31)).back().lastDay, EncodeDate(2007, 1, 31));
}

TEST_F(ImportLedgerTest, AnImportOfAMissingFileIsReplacedOnceTheFileIsThere) {
  // The file does not exist yet, so the failed record carries an empty fingerprint and no rows.
  EXPECT_THROW(Import(Source("s.log"), 0, true), TError);
  dir.write("s.log", "a\r\n");
  const TImportDecision decision = ledger.Decide(Source("s.log"), false);
  ASSERT_EQ(decision.replaced.size(), 1u);
  EXPECT_EQ(decision.replaced[0].state, "failed");
  // A failed record with no fingerprint is still offered for replacement once a file of that name
  // exists.
  EXPECT_TRUE(decision.replaced[0].fingerprint.isEmpty());
}

TEST_F(ImportLedgerTest, AFailedImportKeepsItsRowsAndRange) {
  dir.write("s.log", "a\r\n");
  // Takes key 1, so the failed import below takes keys 2 and 3.
  Import(Source("s.log"), 1);
  dir.write("p.log", "b\r\n");
  EXPECT_THROW(Import(Source("p.log"), 2, true), TError);
  const std::vector<TImportRecord> day = ledger.ImportsOfDay(EncodeDate(2007, 1, 31));
  ASSERT_EQ(day.size(), 2u);
  EXPECT_EQ(day[1].state, "failed");
  EXPECT_EQ(day[1].rows, 2);
  // A failure keeps the range of rows stored before the throw, so they can later be deleted with
  // the record.
  EXPECT_EQ(day[1].firstAI, 2);
  EXPECT_EQ(day[1].lastAI, 3);

  // Deleting it takes its rows only.
  ledger.DeleteImport(day[1]);
  EXPECT_EQ(SmtpRows(), 1);
  EXPECT_EQ(LedgerRows(), 1);
}

TEST_F(ImportLedgerTest, AnImportWithoutAnEndReachesUpToTheNextImport) {
  // A killed importer left a running record and some rows; later another file was imported.
  dir.write("a.log", "a\r\n");
  dir.write("b.log", "b\r\n");
  // Keys 1 and 2.
  Import(Source("a.log"), 2);
  const long long firstOfKilled = 3;
  // A record in the state of an importer killed mid-run, with a first key but no end. im_LogType 0
  // is the SMTP type, as the deletion test's queries also use.
  db.Execute("INSERT INTO imports(im_LogType,im_Server,im_FileName,im_Day,im_State,im_FirstAI) "
             "VALUES(0,'main','killed.log','2007-01-31','running',3)");
  // Keys 3 to 6 belong to the killed import but are counted nowhere in the ledger.
  for (int i = 0; i < 4; ++i) db.Execute("INSERT INTO smtp(lg_Server) VALUES('main')");
  Import(Source("b.log"), 2);
  const std::vector<TImportRecord> day = ledger.ImportsOfDay(EncodeDate(2007, 1, 31));
  ASSERT_EQ(day.size(), 3u);
  // b.log begins after the 4 unrecorded rows: 3 + 4 = 7.
  EXPECT_EQ(day[2].firstAI, firstOfKilled + 4);

  // Deleting the killed record removes keys 3 to 6, up to the next import's first key, and leaves
  // b.log's 7 and 8.
  ledger.DeleteImport(day[1]);
  EXPECT_EQ(db.Query("SELECT lg_AI FROM smtp ORDER BY lg_AI").rows,
            (std::vector<QVariantList>{{1}, {2}, {7}, {8}}));

  // The last import of a table, killed, reaches to its end; another server's rows stay.
  db.Execute("INSERT INTO imports(im_LogType,im_Server,im_FileName,im_Day,im_State,im_FirstAI) "
             "VALUES(0,'main','killed.log','2007-01-31','running',9)");
  db.Execute("INSERT INTO smtp(lg_Server) VALUES('main')");
  // Key 10 belongs to another server and must survive deletion of the killed record, which starts
  // at key 9.
  db.Execute("INSERT INTO smtp(lg_Server) VALUES('bkp')");
  ledger.DeleteImport(ledger.ImportsOfDay(EncodeDate(2007, 1, 31)).back());
  // Only key 10, the "bkp" row, is left at or above 9.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM smtp WHERE lg_AI>=9"), 1);
}

// Rows deleted by hand at the top of a table free their keys for the next import: the earlier
// record must not take that import's rows when it is replaced.
TEST_F(ImportLedgerTest, KeysHandedOutAgainStayWithTheirNewImport) {
  dir.write("a.log", "a\r\n");
  dir.write("b.log", "b\r\n");
  // Keys 1 to 3, of which the next line deletes 2 and 3 by hand.
  Import(Source("a.log"), 3);
  db.Execute("DELETE FROM smtp WHERE lg_AI>1");
  Import(Source("b.log"), 2);
  // SQLite reuses the freed top keys, so b.log gets 2 and 3, inside a.log's recorded range.
  ASSERT_EQ(Count("SELECT MAX(lg_AI) FROM smtp"), 3) << "the keys were not handed out again";

  const TImportDecision again = ledger.Decide(Source("a.log"), true);
  ASSERT_EQ(again.replaced.size(), 1u);
  // Deleting a.log's import must take key 1 only and leave b.log's keys 2 and 3.
  ledger.DeleteImport(again.replaced[0]);
  EXPECT_EQ(db.Query("SELECT lg_AI FROM smtp ORDER BY lg_AI").rows, (std::vector<QVariantList>{{2}, {3}}));
}

TEST_F(ImportLedgerTest, DeletionsTakeTheLedgerRowsOfWhatTheyDelete) {
  const TDay d1 = EncodeDate(2007, 1, 30);
  const TDay d2 = EncodeDate(2007, 1, 31);
  const TDay old = EncodeDate(2006, 12, 31);
  // Builds 12 imports, one row each, for three days × two servers × two log types, clearing only
  // the ledger so each round starts from 12 records.
  const auto fill = [&] {
    db.Execute("DELETE FROM imports");
    int n = 0;
    for (TDay day : {old, d1, d2})
      for (const char* server : {"main", "bkp"})
        for (TLogType logType : {ltSMTP, ltPOP3}) {
          const std::string name = "f" + std::to_string(++n) + ".log";
          // The name is written as the content, so no two files share a fingerprint.
          dir.write(name, name);
          Import(Source(name, logType, server, day), 1);
        }
  };
  const auto ledgerCount = [&](const QString& where) {
    return Count("SELECT COUNT(*) FROM imports WHERE " + where);
  };

  fill();
  ledger.DeleteLogDay(kTableMaskSMTP, d2, QStringLiteral("main"));
  // Only one of the 12 records is for SMTP, "main" and that day.
  EXPECT_EQ(LedgerRows(), 11);
  EXPECT_EQ(ledgerCount("im_Day='2007-01-31' AND im_Server='main' AND im_LogType=0"), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM smtp WHERE lg_Date='2007-01-31' AND lg_Server='main'"), 0);

  fill();
  ledger.DeleteLogYear(2007, QStringLiteral("bkp"));
  EXPECT_EQ(ledgerCount("im_Server='bkp' AND im_Day>='2007-01-01'"), 0);
  // The year's two days × two types for "bkp" make 4 records, leaving 8.
  EXPECT_EQ(LedgerRows(), 8);

  fill();
  // The age is a day count, here the distance from today back to d1. POP3 records before d1 (two,
  // one per server) go, leaving 10.
  ledger.DeleteLogsOlderThan(ltPOP3, LocalToday() - d1);
  EXPECT_EQ(ledgerCount("im_LogType=1 AND im_Day<'2007-01-30'"), 0);
  EXPECT_EQ(LedgerRows(), 10);

  fill();
  ledger.EmptyLogTable(ltSMTP);
  EXPECT_EQ(ledgerCount("im_LogType=0"), 0);
  // The six SMTP records go with the table's rows; the six POP3 records stay.
  EXPECT_EQ(LedgerRows(), 6);
  EXPECT_EQ(SmtpRows(), 0);
}

TEST_F(ImportLedgerTest, ADatabaseWithoutTheLedgerGetsItEmpty) {
  // Leaves a database that has log tables but no ledger.
  db.Execute("DROP TABLE imports");
  ledger.EnsureTable();
  EXPECT_EQ(LedgerRows(), 0);
  ledger.EnsureTable();  // once there, it stays as it is
  dir.write("s.log", "a\r\n");
  Import(Source("s.log"), 1);
  // Once the table exists, EnsureTable leaves recorded imports alone.
  ledger.EnsureTable();
  EXPECT_EQ(LedgerRows(), 1);
}

// The QString overload returns an optional-like value that is empty for a missing file rather than
// throwing.
TEST(FileFingerprintTest, ReadsTheHeadAndTailOnly) {
  TTempDir dir;
  const std::string big(1024 * 1024, 'x');
  const QString name = Q(dir.write("big.log", big));
  const auto print = ReadFileFingerprint(name);
  ASSERT_TRUE(print);
  EXPECT_EQ(print->size, qint64(big.size()));
  // A 1 MiB file is read at most 128 KiB, with a 64 KiB head.
  EXPECT_LE(print->bytesRead, 128 * 1024);
  EXPECT_EQ(print->head.size(), 64 * 1024);

  const struct {
    const char* name;
    std::string content;
    bool same;
  } cases[] = {
      {"the same bytes", big, true},
      {"a changed first byte", "y" + big.substr(1), false},
      {"a changed last byte", big.substr(0, big.size() - 1) + "y", false},
      {"one byte more", big + "x", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto other = ReadFileFingerprint(Q(dir.write("other.log", c.content)));
    ASSERT_TRUE(other);
    EXPECT_EQ(other->fingerprint == print->fingerprint, c.same);
  }

  // A small file is read once, whole.
  const auto small = ReadFileFingerprint(Q(dir.write("small.log", "abc")));
  ASSERT_TRUE(small);
  EXPECT_EQ(small->bytesRead, 3);
  // A file shorter than the head hashes whole, so its head hash equals the hash of its first 3
  // bytes.
  EXPECT_EQ(small->headHash, small->HeadHashOf(3));
  // HeadHashOf hashes a prefix of the head, so the first 3 bytes of the big file match a 3-byte
  // file of the same bytes. This is how a grown file can be matched to its shorter past.
  EXPECT_EQ(print->HeadHashOf(3), ReadFileFingerprint(Q(dir.write("xxx.log", "xxx")))->headHash);
  // Returns empty here instead of throwing, unlike the std::string overload tested below.
  EXPECT_FALSE(ReadFileFingerprint(Q(dir.file("missing.log"))));
}

// The file system's names are bytes: a folder named in Latin-1 is read like any other, and its
// name is kept one to one.
TEST(FileFingerprintTest, PathsAreBytes) {
  TTempDir dir;
  // The same folder name, once as a single Latin-1 byte and once as UTF-8, each holding the same
  // content.
  const std::string latin1 = dir.write("Z\xfcrich/s.log", "a\r\n");
  const std::string utf8 = dir.write("Z\xc3\xbcrich/s.log", "a\r\n");
  const TFileFingerprint print = ReadFileFingerprint(latin1);
  EXPECT_EQ(print.size, 3);
  // A byte that is not valid UTF-8 is kept as \xFC text, so the name maps back to the same bytes.
  EXPECT_EQ(print.fileName, Q(dir.path().string()) + "/Z\\xFCrich/s.log");
  EXPECT_EQ(ReadFileFingerprint(utf8).fileName,
            Q(dir.path().string()) + QString::fromUtf8("/Z\u00fcrich/s.log"));
  // The fingerprint depends on content only, not on how the path was spelled.
  EXPECT_EQ(ReadFileFingerprint(utf8).fingerprint, print.fingerprint);

  const struct {
    std::string bytes;
    QString text;
  } names[] = {
      {"plain.log", "plain.log"},
      {"caf\xc3\xa9", QString::fromUtf8("caf\u00e9")},
      {"caf\xe9", "caf\\xE9"},
      {"\xe2\x82\xac \xe2\x82", QString::fromUtf8("\u20ac \\xE2\\x82")},  // a cut character
      {"\xff\xc3\xa9", QString::fromUtf8("\\xFF\u00e9")},
  };
  // Valid UTF-8 is decoded. Every stray or truncated byte becomes an uppercase \xHH escape, even
  // next to decoded characters.
  for (const auto& name : names) EXPECT_EQ(PathText(name.bytes), name.text) << name.bytes;
}

// A file that cannot be read is an error that names it, never a fingerprint of nothing; a
// name of any length is quoted within bounds.
TEST(FileFingerprintTest, AFileThatCannotBeReadIsAnError) {
  TTempDir dir;
  // A name of 900 KiB, far beyond what the file system accepts.
  const std::string longName = dir.file(std::string(900 * 1024, 'n'));
  const struct {
    std::string path;
    std::string message;
  } cases[] = {
      {dir.file("missing.log"),
       "Cannot open file \"" + dir.file("missing.log") + "\". No such file or directory"},
      {dir.path().string(), "Cannot open file \"" + dir.path().string() + "\". Is a directory"},
      {longName, "Cannot open file \"" + longName.substr(0, 200) + "...\". File name too long"},
  };
  for (const auto& c : cases) {
    try {
      ReadFileFingerprint(c.path);
      // Reaching this line means no error was thrown; the path is cut to 100 characters to keep
      // the failure message short.
      ADD_FAILURE() << "read " << c.path.substr(0, 100);
    } catch (const TError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

TEST(ImportsTableStatementsTest, EveryDialectCreatesTheLedger) {
  const struct {
    TSQLSyntax syntax;
    const char* key;
    std::vector<const char*> more;
  } cases[] = {
      {ssMySQL, "im_AI int(11) unsigned NOT NULL auto_increment", {}},
      {ssMSAccess,
       "im_AI COUNTER",
       {"CREATE UNIQUE INDEX PRIMARYKEY ON imports(im_AI ASC)",
        "CREATE INDEX idxImportsFingerprint ON imports(im_Fingerprint ASC)",
        "CREATE INDEX idxImportsDay ON imports(im_Day ASC)"}},
      {ssMSSQLServer,
       "im_AI integer NOT NULL IDENTITY PRIMARY KEY",
       {"CREATE INDEX idxImportsFingerprint ON imports(im_Fingerprint ASC)",
        "CREATE INDEX idxImportsDay ON imports(im_Day ASC)"}},
      {ssSQLite,
       "im_AI INTEGER PRIMARY KEY",
       {"CREATE INDEX idxImportsFingerprint ON imports(im_Fingerprint ASC)",
        "CREATE INDEX idxImportsDay ON imports(im_Day ASC)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    const QStringList statements = CreateImportsTableStatements(c.syntax);
    // The table statement comes first, then one statement per index the dialect creates
    // separately.
    ASSERT_EQ(statements.size(), qsizetype(1 + c.more.size()));
    EXPECT_TRUE(statements[0].startsWith(QStringLiteral("CREATE TABLE imports (") + c.key + ","));
    for (std::size_t i = 0; i < c.more.size(); ++i) EXPECT_EQ(statements[qsizetype(i + 1)], c.more[i]);
    EXPECT_EQ(DropImportsTableStatement(c.syntax), QStringList{"DROP TABLE imports"});
  }
  // MySQL declares its primary key and indexes inside CREATE TABLE, so it needs no further
  // statements.
  EXPECT_TRUE(CreateImportsTableStatements(ssMySQL)[0].endsWith(
      "PRIMARY KEY (im_AI),KEY idxFingerprint (im_Fingerprint),KEY idxDay (im_Day))"));
  // A syntax value outside the four dialects above yields no statements.
  EXPECT_TRUE(CreateImportsTableStatements(TSQLSyntax(4)).isEmpty());

  // Access needs "DELETE *", and both ends of the key range become conditions.
  EXPECT_EQ(DeleteLogRowsStatement(ssMSAccess, ltPOP3, 5, 9, "main"),
            QStringList{"DELETE * FROM pop3 WHERE pop_AI>=5 AND pop_AI<=9 AND pop_Server='main'"});
  // With no upper bound the condition runs to the top of the table, as for an import killed as the
  // last of its table.
  EXPECT_EQ(DeleteLogRowsStatement(ssMySQL, ltAntiVirus, 5, std::nullopt, "server"),
            QStringList{"DELETE FROM antivirus WHERE av_AI>=5 AND av_Server='serv'"});
}

}  // namespace
}  // namespace kvt
