/*
 * Tests TImportJob on a fresh SQLite file. Each test builds a plan of log-type steps and runs it,
 * directly or through RunImportJob. It then checks the smtp and pop3 row counts and that the log
 * table lock can still be taken. SetUp opens the connection and creates the log tables, and
 * TearDown closes it. The cases cover cancelling, a failing file, a failure part-way through a
 * file, the runner, and a plan that first deletes one server's day.
 */
#include "app/import/import_job.h"

#include <gtest/gtest.h>

#include "app/import/import_runner.h"
#include "core/kvt_error.h"
#include "db/connection.h"
#include "db/table_statements.h"
#include "tests/support/fixture_day.h"
#include "tests/support/temp_dir.h"

namespace kvt {
namespace {

using testing::ReadFileBytes;
using testing::TTempDir;

class ImportJobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The database file lives in the fixture object's own TTempDir, so each test starts from an
    // empty set of log tables.
    connection.Open(
        QStringLiteral("Provider=SQLite;Data Source=") + QString::fromStdString(temp.file("kvt.db")),
        ssSQLite);
    CreateLogTables(connection);
  }
  void TearDown() override { connection.Close(); }

  // The fixture's SMTP log repeated, long enough for the analyzer to report progress.
  QString longSmtpLog(int copies) const {
    // The content is repeated under the fixture's own file name, so the name still carries the
    // day.
    const std::string day = ReadFileBytes(testing::FixtureDayFolder() + "s20070131.log");
    std::string text;
    for (int i = 0; i < copies; ++i) text += day;
    return QString::fromStdString(temp.write("s20070131.log", text));
  }

  static TImportPlan SmtpPlan(const QString& file) {
    TImportPlan plan;
    // A single SMTP step for server "main", whose one file is dated to the fixture day; test 135
    // changes serverName on this step to import as another server.
    plan.steps.push_back({ltSMTP, 0, "main", {{file, {}, testing::FixtureDay()}}});
    return plan;
  }

  // Count(*) returns one row with one column, read as rows[0][0].
  long long smtpRows() { return connection.Query("SELECT Count(*) FROM smtp").rows[0][0].toLongLong(); }

  // A transaction left open would make the next import's "BEGIN IMMEDIATE" fail.
  void expectNoOpenTransaction() {
    // Taking and releasing the SMTP lock fails with a throw if an earlier run left its transaction
    // open.
    EXPECT_NO_THROW({
      LockLogTable(connection, ltSMTP);
      UnlockLogTables(connection);
    });
  }

  TTempDir temp;
  Connection connection;
};

TEST_F(ImportJobTest, ACancelStopsTheAnalysisAtTheNextProgressAndKeepsTheRowsSoFar) {
  // Twenty copies make the analysis long enough to report progress at least once before it ends.
  const QString file = longSmtpLog(20);
  {
    TImportJob full(connection, SmtpPlan(file));
    full.Run();
  }
  // The full run's row count is the upper bound for what the cancelled run may keep.
  const long long all = smtpRows();

  TImportJob job(connection, SmtpPlan(file));
  // This text replaces the default cancel message, so the catch below can tell it was used.
  job.CancelledMessage = "Importazione annullata.";
  int reports = 0;
  job.OnProgress = [&job, &reports](const TImportProgress& progress) {
    ++reports;
    EXPECT_EQ(progress.fileName, job.Plan().steps[0].files[0].fileName);
    // The first report has bytesRead 0 (the file's start); the cancel is asked only once reading
    // has begun.
    if (progress.bytesRead > 0) job.Cancel();
  };
  try {
    job.Run();
    ADD_FAILURE() << "not cancelled";
  } catch (const TError& error) {
    EXPECT_STREQ(error.what(), "Importazione annullata.");
  }
  EXPECT_EQ(reports, 2) << "the file's start, then the first progress of the analysis";
  // The first run's rows stay in the table, so they are subtracted to get the cancelled run's own
  // rows.
  const long long kept = smtpRows() - all;
  EXPECT_GT(kept, 0);
  EXPECT_LT(kept, all);
  expectNoOpenTransaction();
}

TEST_F(ImportJobTest, AFailingFileEndsTheRunWithItsErrorAndReleasesTheTable) {
  // The first step's file does not exist, so the run must fail before the POP3 step is reached.
  TImportPlan plan = SmtpPlan(QString::fromStdString(temp.file("missing/s20070131.log")));
  plan.steps.push_back(
      {ltPOP3, 0, "main", {{QString::fromStdString(testing::FixtureDayFolder() + "p20070131.log"), {}, 0}}});
  TImportJob job(connection, plan);
  EXPECT_THROW(job.Run(), TError);
  EXPECT_EQ(connection.Query("SELECT Count(*) FROM pop3").rows[0][0].toLongLong(), 0)
      << "later steps do not run";
  expectNoOpenTransaction();
}

TEST_F(ImportJobTest, AStepThatFailsMidFileStoresTheRowsItTookBeforeReleasingTheTable) {
  // Past the sink's first block of 2000 rows, so rows wait both in the background stage and in
  // the sink.
  TImportJob job(connection, SmtpPlan(longSmtpLog(200)));
  long long accepted = 0;
  job.OnProgress = [&accepted](const TImportProgress& progress) {
    accepted = progress.rowsStored;
    // Throwing from the progress callback is how a failure inside the run is simulated; Run is
    // expected to pass this same TError on.
    if (progress.rowsStored > 2000) throw TError("The disk went away.");
  };
  try {
    job.Run();
    ADD_FAILURE() << "the run did not fail";
  } catch (const TError& error) {
    EXPECT_STREQ(error.what(), "The disk went away.");
  }
  ASSERT_GT(accepted, 2000);
  // The last reported rowsStored must match the table exactly: nothing is lost and nothing extra
  // is committed.
  EXPECT_EQ(smtpRows(), accepted) << "every row taken is stored inside the import's transaction";
  expectNoOpenTransaction();
}

TEST_F(ImportJobTest, TheRunnerImportsOnAWorkerAndReportsACancelInTheCallersThread) {
  const QString file = QString::fromStdString(testing::FixtureDayFolder() + "s20070131.log");
  TImportJob job(connection, SmtpPlan(file));
  RunImportJob(nullptr, job);
  const long long once = smtpRows();
  EXPECT_GT(once, 0);

  TImportJob cancelled(connection, SmtpPlan(file));
  // Cancelled before it starts, so nothing is imported and the default cancel message is expected.
  cancelled.Cancel();
  try {
    RunImportJob(nullptr, cancelled);
    ADD_FAILURE() << "not cancelled";
  } catch (const TError& error) {
    EXPECT_STREQ(error.what(), "Import process cancelled by user.");
  }
  EXPECT_EQ(smtpRows(), once);
}

TEST_F(ImportJobTest, ACalendarPlanDeletesTheDayOfItsServerFirst) {
  const QString file = QString::fromStdString(testing::FixtureDayFolder() + "s20070131.log");
  TImportJob(connection, SmtpPlan(file)).Run();
  TImportPlan other = SmtpPlan(file);
  other.steps[0].serverName = "mx2";
  TImportJob(connection, other).Run();
  // The same file was imported for "main" and for "mx2", so each server holds half the rows.
  const long long once = smtpRows() / 2;

  TImportPlan plan = SmtpPlan(file);
  // The delete fields remove the SMTP day of "main" before the import, so the total stays at two
  // copies instead of growing to three.
  plan.deleteTableMask = kTableMaskSMTP;
  plan.deleteDay = testing::FixtureDay();
  plan.deleteServer = "main";
  TImportJob(connection, plan).Run();
  EXPECT_EQ(smtpRows(), 2 * once);
  EXPECT_EQ(connection.Query("SELECT Count(*) FROM smtp WHERE lg_Server='mx2'").rows[0][0].toLongLong(),
            once);
}

}  // namespace
}  // namespace kvt
