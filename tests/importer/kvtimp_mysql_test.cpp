#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>
#include <string>
#include <vector>

#include "core/date_time.h"
#include "db/connection.h"
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include "bench/log_generator.h"
#include "importer/stats_report.h"
#include "importer/import_run.h"
#include "importer/importer_settings.h"
#include "tests/importer/kvtimp_runner.h"
#include "tests/importer/table_rows.h"
#include "tests/support/mariadb_server.h"

namespace kvt {
namespace {

using testing::TKvtimpHome;
using testing::TKvtimpResult;

const char* const kTables[] = {"smtp", "pop3", "antispam", "antivirus"};

QString Q(const std::string& text) { return QString::fromStdString(text); }

std::string Describe(const TKvtimpResult& r) {
  return "exit " + std::to_string(r.exitCode) + "\n" + r.output.toStdString() + r.errors.toStdString();
}

// kvtimp as a process against a fresh database of the test's MariaDB server.
class KvtimpMySqlTest : public testing::TMariaDbTest {
 protected:
  TDay Yesterday() const { return LocalToday() - 1; }

  // Imports yesterday's logs of the log folder; dsn empty: the default SQLite database.
  TKvtimpResult RunNightly(const std::string& dsn, const std::vector<std::string>& extra = {}) {
    std::vector<std::string> lines = {"[GENERAL]", "FILENAME=YESTERDAY", "LOGBASEDIR=" + home.LogFolder(),
                                      "LOGTYPES=SMTP POP3 AS AV", "IMPORTDETAILS=YES"};
    if (!dsn.empty()) {
      lines.push_back("DSN=" + dsn);
      lines.push_back("SQLSYNTAX=mysql");
    }
    lines.insert(lines.end(), extra.begin(), extra.end());
    return home.Run({"-c" + Q(home.WriteConfig("mysql.cfg", lines))});
  }

  static std::vector<int> Counts(Connection& db) {
    std::vector<int> counts;
    for (const char* table : kTables)
      counts.push_back(db.Query(QStringLiteral("SELECT COUNT(*) FROM ") + table).rows.at(0).at(0).toInt());
    return counts;
  }

  TKvtimpHome home;
};

TEST_F(KvtimpMySqlTest, NightlyImportStoresWhatSqliteStores) {
  home.CopyFixtureDay(Yesterday());
  const TKvtimpResult r = RunNightly(connectionString.toStdString());
  ASSERT_EQ(r.exitCode, 0) << Describe(r);
  EXPECT_TRUE(r.HasLine("# using MySQL syntax")) << Describe(r);
  for (const char* table : kTables) EXPECT_TRUE(r.HasLine(QStringLiteral("# Created table ") + table));
  EXPECT_TRUE(r.HasLine("Done."));

  // The same files through the embedded default give the same rows.
  const TKvtimpResult sqlite = RunNightly("");
  ASSERT_EQ(sqlite.exitCode, 0) << Describe(sqlite);
  Connection sqliteDb;
  sqliteDb.Open(home.DatabaseConnection(), ssSQLite);
  const std::vector<int> counts = Counts(*connection);
  EXPECT_EQ(counts, Counts(sqliteDb));
  for (int count : counts) EXPECT_GT(count, 0);
  EXPECT_GT(connection->Query("SELECT COUNT(*) FROM smtp WHERE lg_Log <> ''").rows.at(0).at(0).toInt(), 0);

  // Emptying (TRUNCATE) and pruning by age each leave one import's rows.
  for (const char* line : {"EMPTYTABLES=YES", "DELETEOLDERTHANDAYS=0"}) {
    SCOPED_TRACE(line);
    const TKvtimpResult again = RunNightly(connectionString.toStdString(), {line});
    ASSERT_EQ(again.exitCode, 0) << Describe(again);
    EXPECT_FALSE(again.output.contains("# Created table"));
    EXPECT_EQ(Counts(*connection), counts);
  }
}

TEST_F(KvtimpMySqlTest, RowsStoredBeforeAFailureStay) {
  const std::string day = FormatDay(Yesterday(), "");
  home.dir.write("logs/s" + day + "-01.log", testing::ReadFileBytes(KVT_FIXTURES_DIR "/day/s20070131.log"));
  std::filesystem::create_symlink(home.LogFolder() + "gone.log", home.LogFolder() + "s" + day + "-02.log");

  const TKvtimpResult r =
      RunNightly(connectionString.toStdString(), {"LOGTYPES=SMTP", "USELOGSPANNAMES=YES"});
  EXPECT_EQ(r.exitCode, 1) << Describe(r);
  EXPECT_TRUE(r.output.contains("ERROR:Cannot open file")) << Describe(r);
  EXPECT_GT(Counts(*connection)[0], 0);
}


TEST_F(KvtimpMySqlTest, ASecondRunStoresNothingAndTheReportStaysTheSame) {
  home.CopyFixtureDay(Yesterday());
  testing::WriteReportsWithoutLookups(home);
  const std::vector<std::string> stats = {"[STATS]", "LOGTYPES=SMTP POP3 AS AV"};
  ASSERT_EQ(RunNightly(connectionString.toStdString(), stats).exitCode, 0);
  const auto once = testing::LogTableRows(*connection);
  const std::string report = testing::ReadFileBytes(ReportFileName(home.Folder(), LocalToday()));
  ASSERT_FALSE(report.empty());

  const TKvtimpResult second = RunNightly(connectionString.toStdString(), stats);
  ASSERT_EQ(second.exitCode, 0) << Describe(second);
  EXPECT_EQ(second.output.count(QRegularExpression(" was imported on .* rows\\); it is not imported again\\.")), 4)
      << Describe(second);
  EXPECT_EQ(testing::LogTableRows(*connection), once);
  EXPECT_EQ(testing::ReadFileBytes(ReportFileName(home.Folder(), LocalToday())), report);

  // Imported again on request: the same rows once, under new keys.
  const int lastKey = connection->Query("SELECT MAX(lg_AI) FROM smtp").rows.at(0).at(0).toInt();
  const TKvtimpResult again = RunNightly(connectionString.toStdString(), {"REIMPORT=YES"});
  ASSERT_EQ(again.exitCode, 0) << Describe(again);
  EXPECT_EQ(testing::LogTableRows(*connection), once);
  EXPECT_GT(connection->Query("SELECT MIN(lg_AI) FROM smtp").rows.at(0).at(0).toInt(), lastKey);
  EXPECT_EQ(connection->Query("SELECT COUNT(*) FROM imports").rows.at(0).at(0).toInt(), 4);
}

// Several mail servers' importers start at once on a new, empty database (the documented set-up
// of one database for several servers): each creates the tables, indexes and the ledger that
// another may be creating at the same moment, and every one of them imports.
TEST_F(KvtimpMySqlTest, ImportersStartedAtOnceOnAnEmptyDatabaseAllSucceed) {
  constexpr int kImporters = 4;
  std::vector<std::unique_ptr<TKvtimpHome>> homes;
  std::vector<std::unique_ptr<QProcess>> processes;
  for (int i = 0; i < kImporters; ++i) {
    // A home of its own each, as on separate machines: no shared importer lock.
    homes.push_back(std::make_unique<TKvtimpHome>());
    const TKvtimpHome& h = *homes.back();
    h.CopyFixtureDay(Yesterday());
    const std::string config = h.WriteConfig(
        "race.cfg", {"[GENERAL]", "FILENAME=YESTERDAY", "LOGBASEDIR=" + h.LogFolder(),
                     "LOGTYPES=SMTP POP3 AS AV", "DSN=" + connectionString.toStdString(), "SQLSYNTAX=mysql"});
    processes.push_back(std::make_unique<QProcess>());
    processes.back()->setProcessEnvironment(h.Environment());
    processes.back()->setWorkingDirectory(Q(h.Folder()));
    processes.back()->setProgram(TKvtimpHome::Program());
    processes.back()->setArguments({"-c" + Q(config), "-ssrv" + QString::number(i)});
  }
  for (const auto& process : processes) process->start();
  for (int i = 0; i < kImporters; ++i) {
    SCOPED_TRACE(i);
    QProcess& process = *processes[i];
    ASSERT_TRUE(process.waitForFinished(180000));
    const QString output = QString::fromUtf8(process.readAllStandardOutput());
    EXPECT_EQ(process.exitCode(), 0) << output.toStdString() << process.readAllStandardError().toStdString();
    EXPECT_TRUE(output.contains("\nDone.")) << output.toStdString();
  }
  // Every server's rows, as many for each.
  for (const char* table : kTables) {
    SCOPED_TRACE(table);
    const QString server = QString::fromLatin1(table) == "smtp"       ? "lg_Server"
                           : QString::fromLatin1(table) == "pop3"     ? "pop_Server"
                           : QString::fromLatin1(table) == "antispam" ? "as_Server"
                                                                      : "av_Server";
    const TQueryResult perServer =
        connection->Query(QStringLiteral("SELECT %1,COUNT(*) FROM %2 GROUP BY %1 ORDER BY %1")
                              .arg(server, QLatin1String(table)));
    ASSERT_EQ(perServer.rows.size(), std::size_t(kImporters));
    for (const QVariantList& row : perServer.rows) {
      EXPECT_GT(row.at(1).toInt(), 0);
      EXPECT_EQ(row.at(1), perServer.rows.front().at(1)) << row.at(0).toString().toStdString();
    }
  }
  EXPECT_EQ(connection->Query("SELECT COUNT(*) FROM imports WHERE im_State='done'").rows.at(0).at(0).toInt(),
            kImporters * kLogTypeCount);
}

// Killed while its SMTP batches are being stored (they stay: MySQL has no import transaction),
// then run again: the partial rows go and the tables hold what one clean run stores.
TEST_F(KvtimpMySqlTest, ARunKilledPartWayIsCompletedByTheNextRun) {
  TGeneratorOptions options;
  options.seed = 23;
  GenerateDay(home.LogFolder(), Yesterday(), {400000, 2000, 2000, 2000}, options);
  const std::string dsn = connectionString.toStdString();

  QProcess process;
  process.setProcessEnvironment(home.Environment());
  process.setWorkingDirectory(Q(home.Folder()));
  process.start(TKvtimpHome::Program(),
                {"-c" + Q(home.WriteConfig("kill.cfg", {"[GENERAL]", "FILENAME=YESTERDAY",
                                                        "LOGBASEDIR=" + home.LogFolder(), "LOGTYPES=SMTP POP3 AS AV",
                                                        "DSN=" + dsn, "SQLSYNTAX=mysql"}))});
  ASSERT_TRUE(process.waitForStarted());
  bool running = false;
  for (int i = 0; i < 3000 && !running && process.state() == QProcess::Running; ++i) {
    QThread::msleep(10);
    try {
      running = connection
                    ->Query("SELECT COUNT(*) FROM imports WHERE im_LogType=0 AND im_State='running'")
                    .rows.at(0)
                    .at(0)
                    .toInt() > 0;
    } catch (const std::exception&) {
    }
  }
  ASSERT_TRUE(running) << "the SMTP import never started";
  QThread::msleep(700);
  ASSERT_EQ(process.state(), QProcess::Running) << "the import ended before it could be killed";
  process.kill();
  process.waitForFinished();
  // Killed part-way: its SMTP import is still recorded as running (its rows may all be stored
  // already, when the kill came while their summaries were written).
  ASSERT_EQ(connection->Query("SELECT COUNT(*) FROM imports WHERE im_LogType=0 AND im_State='running'")
                .rows.at(0)
                .at(0)
                .toInt(),
            1)
      << "the run was not killed part-way";

  const TKvtimpResult again = RunNightly(dsn);
  ASSERT_EQ(again.exitCode, 0) << Describe(again);
  EXPECT_TRUE(again.output.contains("SMTP:Deleting the rows of the unfinished import of")) << Describe(again);
  const auto rows = testing::LogTableRows(*connection);

  // The same logs into a second database in one clean run.
  const QString cleanDsn = testing::MariaDb()->FreshDatabase(databaseName + "_clean");
  ASSERT_EQ(RunNightly(cleanDsn.toStdString()).exitCode, 0);
  Connection clean;
  clean.Open(cleanDsn, ssMySQL);
  EXPECT_EQ(rows, testing::LogTableRows(clean));
  clean.Close();
  testing::MariaDb()->Admin("DROP DATABASE " + databaseName + "_clean");
}

// A server that stops answering mid-import (stopped, not gone: its socket stays open) ends the
// run with an error once the bound on server waits passes; the rows of the types imported
// before stay. The bound is shortened here from 10 x Timeout, at least 10 minutes.
TEST_F(KvtimpMySqlTest, AServerThatStopsAnsweringEndsTheRun) {
  home.CopyFixtureDay(Yesterday(), kLogTypeBitSMTP | kLogTypeBitPOP3);
  const std::string dsn = "Timeout=1;" + connectionString.toStdString();
  auto runImport = [&](const std::vector<std::string>& extra) {
    std::vector<std::string> lines = {"[GENERAL]", "FILENAME=YESTERDAY", "LOGBASEDIR=" + home.LogFolder(),
                                      "LOGTYPES=SMTP POP3", "IMPORTDETAILS=YES", "DSN=" + dsn,
                                      "SQLSYNTAX=mysql"};
    lines.insert(lines.end(), extra.begin(), extra.end());
    TImportRun run(home.Folder());
    run.serverWaitFactor = 4;
    run.minimumServerWaitSeconds = 1;
    run.Run({"-c" + home.WriteConfig("stopped.cfg", lines)});
  };
  runImport({});  // the tables, and the rows of one whole import
  const std::vector<int> whole = Counts(*connection);
  ASSERT_GT(whole[0], 0);
  connection->Execute("DELETE FROM smtp");
  connection->Execute("DELETE FROM pop3");
  connection->Execute("DELETE FROM imports");  // so the next run imports the same logs again

  // The server is stopped while it sleeps in the statement before the POP3 import, after the
  // SMTP import has ended; answered, that statement would end well within the bound.
  struct TResumeAtEnd {
    ~TResumeAtEnd() { testing::MariaDb()->Resume(); }
  } resumeAtEnd;
  std::atomic<bool> paused{false};
  std::thread watcher([&] {
    Connection watching;
    watching.Open(connectionString, ssMySQL);
    for (int i = 0; i < 3000 && !paused; ++i) {
      const QVariant sleeping = watching
                                    .Query("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE INFO LIKE "
                                           "'SELECT SLEEP(1)%'")
                                    .rows.at(0)
                                    .at(0);
      if (sleeping.toInt() > 0) {
        testing::MariaDb()->Pause();
        paused = true;
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    }
    watching.Close();  // unanswered: the server is paused; the close does not wait for it
  });
  std::string error;
  try {
    runImport({"[SQLBEFOREDELETEPOP3]", "SELECT SLEEP(1)"});
  } catch (const std::exception& e) {
    error = e.what();
  }
  testing::MariaDb()->Resume();
  watcher.join();
  ASSERT_TRUE(paused) << "the statement before the POP3 import was never seen";
  EXPECT_TRUE(QString::fromStdString(error).startsWith(
      "The database server did not answer within 4 seconds, or it closed the connection.\n"))
      << error;
  EXPECT_TRUE(QString::fromStdString(error).contains("SELECT SLEEP(1)")) << error;
  const std::vector<int> after = Counts(*connection);
  EXPECT_EQ(after[0], whole[0]) << "the SMTP rows stay";
  EXPECT_EQ(after[1], 0);
}

}  // namespace
}  // namespace kvt
