/*
 * Tests Connection on SQLite files in a temporary folder. The statements of one Connection run one
 * at a time, in the order given, on a worker. Execute, Query and InsertRows wait for their turn,
 * while ExecuteAsync and InsertBlockAsync return a shared_future. QueryAsync calls its callback on
 * the calling thread, through that thread's event loop or, where none runs, inside WaitUntilIdle,
 * and not at all once its context object is deleted. Further tests cover the settings Open
 * applies, error messages, cancelling by statement token, Run, reopening, WAL files and locks, and
 * failed opens that leave the connection closed.
 */
#include "db/connection.h"
#include "db/row_block.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <sys/stat.h>
#include <unistd.h>
#include <QThread>
#include <QTimer>
#include <filesystem>
#include <future>
#include <optional>
#include <thread>

#include "db/connection_string.h"
#include "db/db_error.h"
#include "tests/support/error_message.h"
#include "tests/support/temp_dir.h"

namespace kvt {
namespace {

// Long enough to still run when the next line of the test looks (a few tenths of a second), and no sleep.
const QString kLongStatement = QStringLiteral(
    "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 1000000) SELECT COUNT(*) FROM "
    "c");

// Runs the caller's event loop until done() says so; false after a timeout.
bool RunEventsUntil(const std::function<bool()>& done) {
  // Polls done() every millisecond from a timer; a 20 s single shot quits the loop, so a condition
  // that never holds ends the wait instead of hanging the test.
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (done()) loop.quit();
  });
  QTimer::singleShot(20000, &loop, &QEventLoop::quit);
  poll.start(1);
  // done() is checked first, so an already true condition returns without running the loop; the
  // final call gives the answer either way.
  if (!done()) loop.exec();
  return done();
}

class ConnectionTest : public ::testing::Test {
 protected:
  // Each test starts with the connection open on a fresh kvt.db, which Open creates.
  void SetUp() override { connection.Open(ConnectionString(), ssSQLite); }

  QString File() const { return QString::fromStdString(dir.file("kvt.db")); }
  QString ConnectionString() const { return QStringLiteral("Provider=SQLite;Data Source=") + File(); }
  // Reads the first column of the first row, so the statement must return at least one row.
  QVariant Scalar(Connection& c, const QString& sql) { return c.Query(sql).rows.at(0).at(0); }

  // dir is declared before connection, so connection is destroyed before dir.
  testing::TTempDir dir;
  Connection connection;
};

TEST_F(ConnectionTest, OpenCreatesTheFileAndAppliesTheSettings) {
  EXPECT_TRUE(std::filesystem::exists(dir.file("kvt.db")));
  EXPECT_TRUE(connection.IsOpen());
  EXPECT_EQ(connection.Syntax(), ssSQLite);
  EXPECT_EQ(connection.ConnectionString(), ConnectionString());
  // These are the settings Open applies for SQLite: a WAL journal, NORMAL sync, a 10000 ms busy
  // wait matching QSQLITE_BUSY_TIMEOUT in the translated options, and 4 helper threads.
  EXPECT_EQ(Scalar(connection, QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));
  EXPECT_EQ(Scalar(connection, QStringLiteral("PRAGMA synchronous")).toInt(), 1);  // NORMAL
  EXPECT_EQ(Scalar(connection, QStringLiteral("PRAGMA busy_timeout")).toInt(), 10000);
  EXPECT_EQ(Scalar(connection, QStringLiteral("PRAGMA threads")).toInt(), 4);
}

TEST_F(ConnectionTest, ExecutesAndQueriesWithBoundParameters) {
  connection.Execute(QStringLiteral("CREATE TABLE t (id INTEGER, name TEXT, score REAL)"));
  connection.Execute(QStringLiteral("INSERT INTO t VALUES (1, 'a''b', 0.5), (2, 'x', 2.25), (3, 'y', NULL)"));
  // With 2 and "y" bound, row 1 fails id >= 2 and row 3 has the name y, so only row 2 is returned,
  // under its alias who.
  const TQueryResult result =
      connection.Query(QStringLiteral("SELECT id, name AS who, score FROM t WHERE id >= ? "
                                      "AND name <> ? ORDER BY id"),
                       {2, QStringLiteral("y")});
  EXPECT_EQ(result.columns, QStringList({"id", "who", "score"}));
  ASSERT_EQ(result.rows.size(), 1u);
  EXPECT_EQ(result.rows[0], QVariantList({2, QStringLiteral("x"), 2.25}));
  // A value is a value, not SQL.
  EXPECT_TRUE(
      connection.Query(QStringLiteral("SELECT id FROM t WHERE name = ?"), {QStringLiteral("x' OR '1'='1")})
          .rows.empty());
  // The literal 'a''b' stored a'b, which the bound value matches exactly.
  EXPECT_EQ(connection.Query(QStringLiteral("SELECT id FROM t WHERE name = ?"), {QStringLiteral("a'b")})
                .rows.size(),
            1u);
}

TEST_F(ConnectionTest, FailedStatementsGiveTheDriverMessageAndTheStatement) {
  const std::string message = testing::ErrorMessageOf<TDbError>([&] { connection.Execute(QStringLiteral("SELECT * FROM missing")); });
  EXPECT_NE(message.find("no such table: missing"), std::string::npos) << message;
  EXPECT_NE(message.find("SELECT * FROM missing"), std::string::npos) << message;

  // A huge batch is cut in the message, also where the driver quotes it.
  const QString values = QString(100000, 'x');
  // An asynchronous failure surfaces from get() as the same TDbError, and its message is cut below
  // 1000 characters like a synchronous one.
  const std::string missingTable =
      testing::ErrorMessageOf<TDbError>([&] { connection.ExecuteAsync("INSERT INTO missing VALUES ('" + values + "')").get(); });
  EXPECT_NE(missingTable.find("no such table: missing"), std::string::npos) << missingTable;
  EXPECT_LT(missingTable.size(), 1000u);
  const std::string badSyntax =
      testing::ErrorMessageOf<TDbError>([&] { connection.Execute("INSERT INTO missing VALUES " + values); });
  EXPECT_NE(badSyntax.find("syntax error"), std::string::npos) << badSyntax;
  EXPECT_LT(badSyntax.size(), 1000u);

  EXPECT_NE(testing::ErrorMessageOf<TDbError>([&] { connection.Query(QStringLiteral("SELEC 1")); }).find("syntax error"),
            std::string::npos);
  // A failed statement leaves the connection open for the next one.
  EXPECT_TRUE(connection.IsOpen());
}

TEST_F(ConnectionTest, QueryAsyncDeliversOnTheCallersThread) {
  QObject context;
  std::optional<TQueryResult> rows;
  QString error = QStringLiteral("not called");
  QThread* deliveredOn = nullptr;
  // The callback gets the result and an empty error on success, or the driver's message on
  // failure.
  connection.QueryAsync(QStringLiteral("SELECT ? + 1"), {41}, &context,
                        [&](const TQueryResult& result, const QString& e) {
                          rows = result;
                          error = e;
                          deliveredOn = QThread::currentThread();
                        });
  ASSERT_TRUE(RunEventsUntil([&] { return rows.has_value(); }));
  // It runs on the test's own thread, inside RunEventsUntil's event loop, not on the worker.
  EXPECT_EQ(deliveredOn, QThread::currentThread());
  EXPECT_TRUE(error.isEmpty()) << error.toStdString();
  EXPECT_EQ(rows->rows.at(0).at(0).toInt(), 42);
  // By the time the callback ran, the queue was empty again.
  EXPECT_FALSE(connection.IsExecuting());

  QString failure;
  connection.QueryAsync(QStringLiteral("SELECT * FROM missing"), {}, &context,
                        [&](const TQueryResult&, const QString& e) { failure = e; });
  ASSERT_TRUE(RunEventsUntil([&] { return !failure.isEmpty(); }));
  EXPECT_TRUE(failure.contains(QStringLiteral("no such table: missing"))) << failure.toStdString();
}

TEST_F(ConnectionTest, QueryAsyncCallsNothingWhenTheContextIsGone) {
  bool goneCalled = false;
  const auto markGone = [&](const TQueryResult&, const QString&) { goneCalled = true; };
  // Gone after its result was posted to the event loop.
  auto* gone = new QObject;
  // The synchronous Execute after it runs only once the query's result is posted, so deleting gone
  // afterwards tests a result already waiting in the event queue.
  connection.QueryAsync(QStringLiteral("SELECT 1"), {}, gone, markGone);
  connection.Execute(QStringLiteral("SELECT 1"));  // statements run in order: the result is posted by now
  delete gone;
  // Gone before a wait would deliver it.
  auto* goneToo = new QObject;
  connection.QueryAsync(QStringLiteral("SELECT 1"), {}, goneToo, markGone);
  // It is deleted before WaitUntilIdle, which would otherwise call the callback, since no event
  // loop runs here.
  delete goneToo;
  connection.WaitUntilIdle();
  // Deliveries arrive in order: once the last is in, the others would have been.
  QObject alive;
  bool aliveCalled = false;
  connection.QueryAsync(QStringLiteral("SELECT 1"), {}, &alive,
                        [&](const TQueryResult&, const QString&) { aliveCalled = true; });
  ASSERT_TRUE(RunEventsUntil([&] { return aliveCalled; }));
  // Neither deleted context's callback ran, either in WaitUntilIdle or in the loop that delivered
  // alive's.
  EXPECT_FALSE(goneCalled);
}

// What a thread saw of its own QueryAsync completions.
struct TThreadDeliveries {
  QStringList calls;             // "<value>" or "error: <text>", in the order delivered
  // Set just before WaitUntilIdle; -1 means the thread never got that far.
  qsizetype callsBeforeWait = -1;
  // False once any callback has run on a thread other than the one that queued it.
  bool allOnThatThread = true;
};

TEST_F(ConnectionTest, AThreadWithoutEventLoopGetsItsCompletionsWhenItWaits) {
  // Runs on a thread with no event loop and queues three queries, the middle one failing, with a
  // context that lives on that thread.
  const auto queries = [this](TThreadDeliveries& seen) {
    QObject context;  // lives on this thread, which runs no event loop
    QThread* const self = QThread::currentThread();
    const auto record = [&seen, self](const TQueryResult& result, const QString& error) {
      seen.calls.append(error.isEmpty() ? result.rows.at(0).at(0).toString() : "error: " + error);
      seen.allOnThatThread = seen.allOnThatThread && QThread::currentThread() == self;
    };
    connection.QueryAsync(QStringLiteral("SELECT ? * 2"), {1}, &context, record);
    connection.QueryAsync(QStringLiteral("SELECT * FROM missing"), {}, &context, record);
    connection.QueryAsync(QStringLiteral("SELECT ? * 2"), {2}, &context, record);
    // Execute returns after the three queued queries ran, so their results are posted and waiting.
    connection.Execute(QStringLiteral("SELECT 1"));  // the results are posted by now, and not run
    // Zero is expected: with no event loop, nothing delivers them yet.
    seen.callsBeforeWait = seen.calls.size();
    // WaitUntilIdle delivers the waiting callbacks on this thread, in the order they were queued.
    connection.WaitUntilIdle();
  };
  const struct {
    const char* name;
    std::function<void(const std::function<void()>&)> runOnThread;
  } threads[] = {
      {"plain thread", [](const std::function<void()>& fn) { std::thread(fn).join(); }},
      {"QThread that never runs its event loop",
       [](const std::function<void()>& fn) {
         // QThread::create runs fn in run() instead of an event loop, so this thread never
         // processes events either.
         std::unique_ptr<QThread> thread(QThread::create(fn));
         thread->start();
         thread->wait();
       }},
  };
  for (const auto& t : threads) {
    SCOPED_TRACE(t.name);
    TThreadDeliveries seen;
    t.runOnThread([&] { queries(seen); });
    EXPECT_EQ(seen.callsBeforeWait, 0);
    // The calls are 1*2, the error, then 2*2: a failed query keeps its place and does not stop the
    // next.
    ASSERT_EQ(seen.calls.size(), 3) << seen.calls.join(" | ").toStdString();
    EXPECT_EQ(seen.calls[0], "2");
    EXPECT_TRUE(seen.calls[1].contains("no such table: missing")) << seen.calls[1].toStdString();
    EXPECT_EQ(seen.calls[2], "4");
    EXPECT_TRUE(seen.allOnThatThread);
  }
}

TEST_F(ConnectionTest, ACompletionRunsOnceWhenTheWaitAndTheEventLoopBothCouldDeliverIt) {
  QObject context;
  int calls = 0;
  connection.QueryAsync(QStringLiteral("SELECT 1"), {}, &context,
                        [&](const TQueryResult&, const QString&) { ++calls; });
  // Execute returns only after the query ran, so its result is already queued for this thread.
  connection.Execute(QStringLiteral("SELECT 1"));  // posted to this thread's event queue
  connection.WaitUntilIdle();                      // no event loop runs here: the wait delivers
  EXPECT_EQ(calls, 1);
  QCoreApplication::processEvents();
  // The queued event that the wait made redundant does not call the callback a second time.
  EXPECT_EQ(calls, 1);

  // Inside an event loop the loop delivers and the wait leaves it alone.
  calls = 0;
  QEventLoop loop;
  QTimer::singleShot(0, &loop, [&] {
    connection.QueryAsync(QStringLiteral("SELECT 1"), {}, &context, [&](const TQueryResult&, const QString&) {
      ++calls;
      loop.quit();
    });
    // Inside a running event loop, WaitUntilIdle returns without calling the callback; the loop
    // calls it after this handler returns.
    connection.WaitUntilIdle();
    EXPECT_EQ(calls, 0);
  });
  // Stops the loop after 20 s should the callback never come; exec then returns with calls still
  // 0.
  QTimer::singleShot(20000, &loop, &QEventLoop::quit);
  loop.exec();
  EXPECT_EQ(calls, 1);
}

TEST_F(ConnectionTest, QueryAsyncOnAClosedConnectionReportsIt) {
  connection.Close();
  QObject context;
  QString error;
  connection.QueryAsync(QStringLiteral("SELECT 1"), {}, &context,
                        [&](const TQueryResult&, const QString& e) { error = e; });
  // QueryAsync on a closed connection does not throw: its error reaches the callback, which
  // WaitUntilIdle delivers since no event loop runs here.
  connection.WaitUntilIdle();
  EXPECT_EQ(error, QStringLiteral("The database connection is not open."));
}

TEST_F(ConnectionTest, IsExecutingWhileAStatementRuns) {
  EXPECT_FALSE(connection.IsExecuting());
  // kLongStatement takes tenths of a second, so the check right after still sees it running; get()
  // then waits for it.
  std::shared_future<void> running = connection.ExecuteAsync(kLongStatement);
  EXPECT_TRUE(connection.IsExecuting());
  running.get();
  EXPECT_FALSE(connection.IsExecuting());

  // Its future is dropped. WaitUntilIdle waits for both queued statements, and the new table shows
  // the second ran after the first.
  connection.ExecuteAsync(kLongStatement);
  connection.ExecuteAsync(QStringLiteral("CREATE TABLE after_long (x INTEGER)"));
  EXPECT_TRUE(connection.IsExecuting());
  connection.WaitUntilIdle();
  EXPECT_FALSE(connection.IsExecuting());
  EXPECT_TRUE(connection.Tables().contains(QStringLiteral("after_long")));
}

TEST_F(ConnectionTest, InsertRowsStoresTypedValuesAndStopsAtTheFirstFailingRow) {
  connection.Execute(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, score REAL)"));
  const QString insert = QStringLiteral("INSERT INTO t (id, name, score) VALUES (?, ?, ?)");
  // Row 2 gives a null QString and an invalid QVariant, and both are stored as NULL.
  connection.InsertRows(insert, {{1, QString::fromLatin1("caf\xe9"), 1.5},
                                 {2, QVariant(QMetaType(QMetaType::QString)), QVariant()}});
  const std::string message = testing::ErrorMessageOf<TDbError>([&] {
    // id 3 goes in, then id 1 collides with row 1 above and stops the batch, so "Row 2 of 3" is
    // reported. id 4 is not stored, while id 3 stays: rows before the failing one are kept.
    connection.InsertRows(insert,
                          {{3, QStringLiteral("c"), 3.0}, {1, QStringLiteral("again"), 0.0}, {4, "d", 4.0}});
  });
  EXPECT_NE(message.find("UNIQUE constraint failed"), std::string::npos) << message;
  EXPECT_NE(message.find("Row 2 of 3"), std::string::npos) << message;

  const TQueryResult result = connection.Query(QStringLiteral("SELECT id, name, score FROM t ORDER BY id"));
  ASSERT_EQ(result.rows.size(), 3u);
  EXPECT_EQ(result.rows[0], QVariantList({1, QString::fromLatin1("caf\xe9"), 1.5}));
  EXPECT_TRUE(result.rows[1][1].isNull());
  EXPECT_TRUE(result.rows[1][2].isNull());
  EXPECT_EQ(result.rows[2][0].toInt(), 3);
  // A row with fewer values than placeholders is refused with a count of both.
  const std::string shortRow = testing::ErrorMessageOf<TDbError>([&] { connection.InsertRows(insert, {{7, QStringLiteral("g")}}); });
  EXPECT_NE(shortRow.find("The row has 2 values; the statement expects 3."), std::string::npos) << shortRow;
  const std::string asyncMessage = testing::ErrorMessageOf<TDbError>([&] {
    // The block is built for the SQLite dialect. Its single row reuses id 3, stored above, so the
    // asynchronous insert fails on row 1 of 1 and get() rethrows the error.
    auto block = std::make_unique<TRowBlock>(ssSQLite);
    TRow row;
    row.addInteger(3);
    row.addText("e");
    row.addFloat(1.0);
    block->Append(row, {});
    // InsertBlockAsync takes ownership of the block.
    connection.InsertBlockAsync(insert, std::move(block)).get();
  });
  EXPECT_NE(asyncMessage.find("Row 1 of 1"), std::string::npos) << asyncMessage;
}

TEST_F(ConnectionTest, InsertBlockAsyncKeepsTheOrderOfStatements) {
  connection.Execute(QStringLiteral("CREATE TABLE t (id INTEGER)"));
  // This runs synchronously, so the transaction is open before the block is queued.
  connection.Execute(QStringLiteral("BEGIN IMMEDIATE"));
  auto block = std::make_unique<TRowBlock>(ssSQLite);
  TRow row;
  // row is cleared before each value, so each appended row holds one integer.
  for (int i = 0; i < 1000; ++i) {
    row.clear();
    row.addInteger(i);
    block->Append(row, {});
  }
  std::shared_future<void> inserted =
      connection.InsertBlockAsync(QStringLiteral("INSERT INTO t VALUES (?)"), std::move(block));
  // Queued after the rows, ROLLBACK takes them back only when they went in first; run before
  // them, it would leave them stored outside the transaction.
  std::shared_future<void> rolledBack = connection.ExecuteAsync(QStringLiteral("ROLLBACK"));
  inserted.get();
  rolledBack.get();
  EXPECT_EQ(Scalar(connection, QStringLiteral("SELECT COUNT(*) FROM t")).toInt(), 0);
}

// A Cancel that arrives after its job has started but before the statement's first step (when
// sqlite3_interrupt alone does nothing) still stops the statement.
TEST_F(ConnectionTest, ACancelJustBeforeTheStatementStartsStopsIt) {
  // A fresh token tags the posted job, so Interrupt with it targets that job's statement.
  const quint64 token = Connection::NewStatementToken();
  // A promise carries the outcome back, since the job runs on the worker.
  std::promise<std::string> outcome;
  connection.Post(
      [&] {
        // The cancel comes from inside the job, after it started and before Query's first step;
        // Query, called on the worker, runs at once, as in the Run test.
        connection.Interrupt(token);
        try {
          connection.Query(QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE "
                                          "x < 200000000) SELECT COUNT(*) FROM c"));
          outcome.set_value("completed");
        } catch (const std::exception& e) {
          outcome.set_value(e.what());
        }
      },
      token);
  // The message must contain interrupted, not completed; the count to 200000000 would otherwise
  // run long.
  EXPECT_NE(outcome.get_future().get().find("interrupted"), std::string::npos);
  // The next statement of the connection runs.
  EXPECT_EQ(Scalar(connection, QStringLiteral("SELECT 7")).toInt(), 7);
}

TEST_F(ConnectionTest, TablesListsTheTables) {
  // A fresh file has no tables.
  EXPECT_TRUE(connection.Tables().isEmpty());
  connection.Execute(QStringLiteral("CREATE TABLE smtp (x INTEGER)"));
  connection.Execute(QStringLiteral("CREATE TABLE pop3 (x INTEGER)"));
  connection.Execute(QStringLiteral("CREATE INDEX ix ON smtp (x)"));
  // Indexes are left out and the order is not fixed, hence the sort.
  QStringList tables = connection.Tables();
  tables.sort();
  EXPECT_EQ(tables, QStringList({"pop3", "smtp"}));
}

TEST_F(ConnectionTest, RunGivesTheDatabaseAndAllowsNestedStatements) {
  // Run calls the function on the worker with the open QSqlDatabase and returns after it.
  connection.Run([&](QSqlDatabase& db) {
    EXPECT_EQ(db.driverName(), QStringLiteral("QSQLITE"));
    // On the worker a nested call runs at once instead of waiting for itself.
    connection.Execute(QStringLiteral("CREATE TABLE nested (x INTEGER)"));
    // WaitUntilIdle called from the worker returns instead of waiting on the job it runs in.
    connection.WaitUntilIdle();
  });
  EXPECT_TRUE(connection.Tables().contains(QStringLiteral("nested")));
}

TEST_F(ConnectionTest, DestructionFinishesQueuedStatements) {
  connection.Execute(QStringLiteral("CREATE TABLE t (id INTEGER)"));
  {
    Connection writer;
    writer.Open(ConnectionString(), ssSQLite);
    // 50 inserts are queued, and the block ends at once.
    for (int i = 0; i < 50; ++i) writer.ExecuteAsync(QStringLiteral("INSERT INTO t VALUES (%1)").arg(i));
  }
  // All 50 rows are there, so destroying writer ran its whole queue before closing.
  EXPECT_EQ(Scalar(connection, QStringLiteral("SELECT COUNT(*) FROM t")).toInt(), 50);
}

TEST_F(ConnectionTest, TwoConnectionsOnOneFileBothWrite) {
  connection.Execute(QStringLiteral("CREATE TABLE t (who TEXT)"));
  Connection other;
  other.Open(ConnectionString(), ssSQLite);
  connection.Execute(QStringLiteral("BEGIN IMMEDIATE"));
  connection.Execute(QStringLiteral("INSERT INTO t VALUES ('first')"));
  // A reader is not blocked by the writer (WAL), and sees only committed rows.
  EXPECT_EQ(Scalar(other, QStringLiteral("SELECT COUNT(*) FROM t")).toInt(), 0);
  // A second writer waits for the first instead of failing at once.
  std::shared_future<void> second = other.ExecuteAsync(QStringLiteral("INSERT INTO t VALUES ('second')"));
  // The commit ends the first write lock; the second insert, waiting within the busy timeout, then
  // goes in.
  connection.Execute(QStringLiteral("COMMIT"));
  second.get();
  EXPECT_EQ(Scalar(connection, QStringLiteral("SELECT COUNT(*) FROM t")).toInt(), 2);
}

TEST_F(ConnectionTest, ReopensOnAnotherFile) {
  connection.Execute(QStringLiteral("CREATE TABLE first_file (x INTEGER)"));
  const QString second = QString::fromStdString(dir.file("second.db"));
  // Open on an open connection moves it to the new file without a Close first.
  connection.Open(QStringLiteral("Provider=SQLite;Data Source=") + second, ssSQLite);
  // No tables are listed: the connection now sees second.db, not kvt.db.
  EXPECT_TRUE(connection.Tables().isEmpty());
  EXPECT_EQ(connection.ConnectionString(), QStringLiteral("Provider=SQLite;Data Source=") + second);
  connection.Close();
  EXPECT_FALSE(connection.IsOpen());
}

// A reader of a WAL database that no writer holds makes no -wal or -shm file; a writer that
// changes the file between two of its statements is seen by the next one, never a mix of both.
TEST_F(ConnectionTest, AReaderOfAnIdleWalDatabaseSeesEveryCommitAndLeavesNoFile) {
  connection.Execute("CREATE TABLE t (id INTEGER)");
  connection.Execute("INSERT INTO t VALUES (1), (2)");
  connection.Close();  // the last one out: no -wal, no -shm
  ASSERT_FALSE(std::filesystem::exists(dir.file("kvt.db-wal")));
  Connection reader;
  reader.SetReadOnly(true);
  reader.Open(ConnectionString(), ssSQLite);
  EXPECT_EQ(Scalar(reader, "SELECT COUNT(*) FROM t").toInt(), 2);
  EXPECT_FALSE(std::filesystem::exists(dir.file("kvt.db-wal")));
  EXPECT_FALSE(std::filesystem::exists(dir.file("kvt.db-shm")));

  // A writer comes, commits a page's worth of rows, checkpoints them into the file and goes.
  {
    Connection writer;
    writer.Open(ConnectionString(), ssSQLite);
    // Inserts 3 to 5000, which is 4998 rows, after the 2 already there, giving 5000 rows with a
    // maximum of 5000.
    writer.Execute("WITH RECURSIVE n(x) AS (SELECT 3 UNION ALL SELECT x + 1 FROM n WHERE x < 5000) INSERT INTO t SELECT x FROM n");
    writer.Execute("PRAGMA wal_checkpoint(TRUNCATE)");
  }
  // Both counts reflect the writer's commit, read by the same open reader that counted 2 before.
  EXPECT_EQ(Scalar(reader, "SELECT COUNT(*) FROM t").toInt(), 5000);
  EXPECT_EQ(Scalar(reader, "SELECT MAX(id) FROM t").toInt(), 5000);
  // Closing the reader leaves no -wal or -shm file behind either.
  reader.Close();
  EXPECT_FALSE(std::filesystem::exists(dir.file("kvt.db-wal")));
  EXPECT_FALSE(std::filesystem::exists(dir.file("kvt.db-shm")));
}

// The POSIX locks of this process on a database file (from /proc/locks), as "<type> <start>".
QStringList LocksOf(const std::string& file) {
  // If stat fails or /proc/locks cannot be read, the result is empty.
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0) return {};
  QFile locks("/proc/locks");
  if (!locks.open(QIODevice::ReadOnly)) return {};
  // /proc/locks names the file as major:minor:inode, so a field ending in ":<inode>" picks this
  // file.
  const QString inode = QStringLiteral(":%1").arg(info.st_ino);
  QStringList mine;
  for (const QByteArray& line : locks.readAll().split('\n')) {
    const QStringList fields = QString::fromLatin1(line).simplified().split(' ');
    // In a /proc/locks line, field 1 is the lock class, 3 READ or WRITE, 4 the pid, 5 the file id
    // and 6 the start offset; lines of other processes or classes are skipped.
    if (fields.size() >= 8 && fields[1] == "POSIX" && fields[4] == QString::number(::getpid()) &&
        fields[5].endsWith(inode))
      mine << fields[3] + ' ' + fields[6];
  }
  // Sorted so that two snapshots compare equal whatever order the kernel lists them in.
  mine.sort();
  return mine;
}

// Opening a reader looks at the file's header through SQLite's own file layer: the locks this
// process holds through another connection stay.
TEST_F(ConnectionTest, OpeningAReaderKeepsTheLocksOfTheWritersInTheProcess) {
  // With a DELETE journal, BEGIN IMMEDIATE and the insert hold POSIX locks on the database file
  // itself.
  connection.Execute("PRAGMA journal_mode=DELETE");
  connection.Execute("CREATE TABLE t (id INTEGER)");
  connection.Execute("BEGIN IMMEDIATE");
  connection.Execute("INSERT INTO t VALUES (1)");
  // held must be non-empty, or the comparison below would prove nothing.
  const QString held = LocksOf(dir.file("kvt.db")).join(", ");
  ASSERT_FALSE(held.isEmpty());
  {
    Connection reader;
    reader.SetReadOnly(true);
    // Under POSIX, closing any descriptor of a file releases all of the process's locks on it,
    // which is why opening and closing this reader must leave held unchanged.
    reader.Open(ConnectionString(), ssSQLite);
  }
  EXPECT_EQ(LocksOf(dir.file("kvt.db")).join(", ").toStdString(), held.toStdString());
  connection.Execute("COMMIT");
}

// Every case passes ssSQLite whatever its provider; the provider in the string decides the driver.
TEST(ConnectionOpenTest, BadConnectionsGiveClearErrorsAndStayClosed) {
  testing::TTempDir dir;
  const struct {
    const char* name;
    QString connectionString;
    const char* error;
  } cases[] = {
      {"unknown provider", QStringLiteral("Provider=Foo.1;Data Source=x"), "Database provider \"Foo.1\""},
      {"SQLite file in a missing folder",
       QStringLiteral("Provider=SQLite;Data Source=") + QString::fromStdString(dir.file("no/such/kvt.db")),
       "Cannot open database"},
      {"MySQL server that does not answer",
       QStringLiteral("Provider=MSDASQL.1;Extended Properties=\"Driver={MySQL ODBC 3.51 Driver};Socket=") +
           QString::fromStdString(dir.file("none.sock")) +
           QStringLiteral(";Database=kvt;UID=root;PWD=Pa55-word\""),
       "Cannot open database \"kvt\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Connection connection;
    const std::string message = testing::ErrorMessageOf<TDbError>([&] { connection.Open(c.connectionString, ssSQLite); });
    // Each failure is a TDbError with the expected text and without the password. It leaves the
    // connection closed, and a later Execute is refused as not open.
    EXPECT_NE(message.find(c.error), std::string::npos) << message;
    EXPECT_EQ(message.find("Pa55-word"), std::string::npos) << message;
    EXPECT_FALSE(connection.IsOpen());
    EXPECT_NE(testing::ErrorMessageOf<TDbError>([&] { connection.Execute(QStringLiteral("SELECT 1")); }).find("not open"),
              std::string::npos);
  }
}

TEST(ConnectionOpenTest, AFailedOpenKeepsTheFormerDialectAndString) {
  testing::TTempDir dir;
  const QString first = QStringLiteral("Provider=SQLite;Data Source=") + QString::fromStdString(dir.file("a.db"));
  Connection connection;
  connection.Open(first, ssSQLite);
  const QString missingFolder =
      QStringLiteral("Provider=SQLite;Data Source=") + QString::fromStdString(dir.file("no/such/b.db"));
  EXPECT_NE(testing::ErrorMessageOf<TDbError>([&] { connection.Open(missingFolder, ssMySQL); }).find("Cannot open"),
            std::string::npos);
  EXPECT_FALSE(connection.IsOpen());
  // The failed Open closed the connection but kept the first Open's dialect and string.
  EXPECT_EQ(connection.Syntax(), ssSQLite);
  EXPECT_EQ(connection.ConnectionString(), first);
}

TEST(ConnectionOpenTest, ConnectLeavesTheDialectStatementsToTheCaller) {
  testing::TTempDir dir;
  const QString file = QStringLiteral("Provider=SQLite;Data Source=") + QString::fromStdString(dir.file("a.db"));
  Connection connection;
  // Connect opens without the dialect statements: journal_mode stays delete, SQLite's default, so
  // WAL comes only from those statements.
  connection.Connect(file, ssMSSQLServer);
  EXPECT_TRUE(connection.IsOpen());
  EXPECT_EQ(connection.Syntax(), ssMSSQLServer);
  EXPECT_EQ(connection.Query(QStringLiteral("PRAGMA journal_mode")).rows.at(0).at(0).toString(), "delete");
  // For ssMSSQLServer the statements include SET DATEFORMAT DMY, which SQLite rejects, and the
  // failure closes the connection.
  const std::string message =
      testing::ErrorMessageOf<TDbError>([&] { connection.RunAfterConnectStatements(); });
  EXPECT_NE(message.find("SET DATEFORMAT DMY"), std::string::npos) << message;
  EXPECT_FALSE(connection.IsOpen());

  // Connect again on the closed connection with ssSQLite; the statements then switch the file to
  // WAL.
  connection.Connect(file, ssSQLite);
  connection.RunAfterConnectStatements();
  EXPECT_EQ(connection.Query(QStringLiteral("PRAGMA journal_mode")).rows.at(0).at(0).toString(), "wal");
}

TEST(ConnectionOpenTest, AFailedSettingStatementLeavesTheConnectionClosed) {
  testing::TTempDir dir;
  Connection connection;
  // SQLite knows no SET DATEFORMAT: the statements follow the syntax, not the driver.
  const std::string message = testing::ErrorMessageOf<TDbError>([&] {
    // Open runs the statements of the given syntax, so it fails on SET DATEFORMAT DMY, like
    // RunAfterConnectStatements above.
    connection.Open(QStringLiteral("Provider=SQLite;Data Source=") + QString::fromStdString(dir.file("a.db")),
                    ssMSSQLServer);
  });
  EXPECT_NE(message.find("SET DATEFORMAT DMY"), std::string::npos) << message;
  EXPECT_FALSE(connection.IsOpen());
}

TEST(ConnectionOpenTest, AnOdbcConnectionOpensWithItsTimeouts) {
  // The SQLite ODBC driver stands in for any ODBC driver: it takes the login and connection
  // timeouts every ODBC target carries.
  if (!RegisteredOdbcDrivers().contains(QStringLiteral("SQLite3"))) GTEST_SKIP() << "no SQLite3 ODBC driver";
  testing::TTempDir dir;
  const QString connectionString =
      QStringLiteral("Driver={SQLite3};Database=") + QString::fromStdString(dir.file("odbc.db"));
  // A string with no Provider is ODBC text, and its options must carry the connection timeout that
  // Open hands the driver.
  ASSERT_TRUE(
      TranslateConnectionString(connectionString).connectOptions.contains("SQL_ATTR_CONNECTION_TIMEOUT"));
  Connection connection;
  // Open succeeds with the ssMSAccess dialect on this driver, and the table created through it is
  // listed.
  connection.Open(connectionString, ssMSAccess);
  connection.Execute(QStringLiteral("CREATE TABLE t (id INTEGER)"));
  EXPECT_EQ(connection.Tables(), QStringList{"t"});
}

}  // namespace
}  // namespace kvt
