#include "db/connection.h"

#include <QMetaObject>
#include <QPointer>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <sqlite3.h>
#include <thread>

#include "db/connection_string.h"
#include "db/db_error.h"
#include "db/sql_dialect.h"
#include "db/sqlite_reader_open.h"
#include "db/sqlite_statement.h"
#include "db/statement_error.h"
#include "db/row_block.h"

namespace kvt {

namespace {

std::atomic<int> connectionCounter{0};
std::atomic<quint64> statementCounter{0};

sqlite3* sqliteHandleOf(const QSqlDatabase& db) {
  const QVariant handle = db.driver()->handle();
  if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
    return *static_cast<sqlite3* const*>(handle.constData());
  return nullptr;
}

[[noreturn]] void fail(const QString& message) { throw TDbError(message.toStdString()); }

// The bound on waits for the server of the connection whose worker runs on this thread; 0 for
// none (see BoundStatementWaits).
thread_local int boundWaitSeconds = 0;

[[noreturn]] void failStatement(const QSqlError& error, const QString& sql) {
  const QString text = StatementErrorText(error, sql);
  if (boundWaitSeconds > 0 && IsLostConnection(error)) fail(LostConnectionText(boundWaitSeconds) + '\n' + text);
  fail(text);
}

// What the open failed on, for the message; an ODBC text is shown without its password, and a
// data source as "DSN=<name>" (QODBC is given the name without the key and adds it itself).
QString describeTarget(const TConnectionTarget& target) {
  if (target.driver != "QODBC") return target.databaseName;
  const QString text = MaskPassword(target.databaseName);
  const bool namesDriverOrServer =
      target.databaseName.contains(QLatin1String("DRIVER="), Qt::CaseInsensitive) ||
      target.databaseName.contains(QLatin1String("SERVER="), Qt::CaseInsensitive);
  return namesDriverOrServer ? text : QStringLiteral("DSN=") + text;
}

// The driver's option for a connection that only reads (MySQL's is a session setting).
QString withReadOnlyOption(const TConnectionTarget& target) {
  QString option;
  if (target.driver == QLatin1String("QSQLITE")) option = QStringLiteral("QSQLITE_OPEN_READONLY");
  if (target.driver == QLatin1String("QODBC")) option = QStringLiteral("SQL_ATTR_ACCESS_MODE=SQL_MODE_READ_ONLY");
  if (option.isEmpty()) return target.connectOptions;
  return target.connectOptions.isEmpty() ? option : target.connectOptions + QLatin1Char(';') + option;
}

}  // namespace

// The thread that owns the QSqlDatabase and runs the jobs in order. A job returns its
// completion, which runs after the job stops counting as executing, so whoever is woken by a
// completion sees IsExecuting() false when nothing else is queued.
class Connection::Worker {
 public:
  using Completion = std::function<void()>;
  using Job = std::function<Completion()>;

  Worker() : connectionName_(QStringLiteral("kvt-connection-%1").arg(++connectionCounter)) {
    thread_ = std::thread([this] { loop(); });
  }

  // Lets the queued jobs finish, closes the database and joins the thread.
  ~Worker() {
    post([this]() -> Completion {
      closeDatabase();
      return {};
    });
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }

  bool onWorkerThread() const { return std::this_thread::get_id() == thread_.get_id(); }

  void post(Job job) {
    {
      std::lock_guard lock(mutex_);
      jobs_.push_back(std::move(job));
      pending_.fetch_add(1);
    }
    wake_.notify_one();
  }

  // Queues work and returns its future. Called on the worker itself (from inside a job), the
  // work runs at once: every earlier job has finished by then, and queueing would deadlock.
  template <typename T>
  std::shared_future<T> submit(std::function<T()> work) {
    auto promise = std::make_shared<std::promise<T>>();
    std::shared_future<T> future = promise->get_future().share();
    if (onWorkerThread()) {
      if (Completion completion = runCaptured(promise, work)) completion();
      return future;
    }
    post([promise, work = std::move(work)]() { return runCaptured(promise, work); });
    return future;
  }

  template <typename T>
  T call(std::function<T()> work) {
    return submit<T>(std::move(work)).get();
  }

  bool isExecuting() const { return pending_.load() > 0; }

  void waitUntilIdle() {
    if (onWorkerThread()) return;  // every earlier job has finished
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return pending_.load() == 0; });
  }

  // Worker thread only.
  QSqlDatabase& database() {
    if (!db_.isValid() || !db_.isOpen())
      fail(openError.isEmpty() ? QStringLiteral("The database connection is not open.") : openError);
    return db_;
  }

  void openDatabase(const TConnectionTarget& target) {
    closeDatabase();
    db_ = QSqlDatabase::addDatabase(target.driver, connectionName_);
    QString connectOptions = readOnly ? withReadOnlyOption(target) : target.connectOptions;
    TSqliteReaderOpen reader;
    reader.databaseName = target.databaseName;
    if (readOnly && target.driver == QLatin1String("QSQLITE")) {
      reader = SqliteReaderOpen(target.databaseName);
      if (reader.uri) connectOptions += QStringLiteral(";QSQLITE_OPEN_URI");
    }
    db_.setDatabaseName(reader.databaseName);
    db_.setHostName(target.host);
    db_.setPort(target.port);
    db_.setUserName(target.user);
    db_.setPassword(target.password);
    db_.setConnectOptions(connectOptions);
    // Decimals arrive as their exact text: read as a double first, 4392.6650 would round to
    // 4392.66 where SQLite's 4392.665 gives 4392.67.
    db_.setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (!db_.open()) {
      const QString message = QStringLiteral("Cannot open database \"%1\": %2")
                                  .arg(describeTarget(target), DriverErrorText(db_.lastError()));
      closeDatabase();
      fail(message);
    }
    timeoutSeconds = target.timeoutSeconds;
    boundWaitSeconds = target.boundWaitSeconds;
    openError.clear();
    openTarget_ = target;
    unchangingFile_ = reader.unchanging ? target.databaseName : QString();
    unchangingStamp_ = reader.stamp;
    {
      std::lock_guard lock(cancelMutex);
      sqlite = sqliteHandleOf(db_);
      // sqlite3_interrupt does nothing while no statement runs: a Cancel that arrives after its
      // job started but before the statement's first step would be lost. The handler stops
      // such a statement at its first steps.
      if (sqlite) sqlite3_progress_handler(sqlite, 1000, &Worker::stopWhenInterrupted, this);
    }
    opened = true;
  }

  // MySQL: the server's id of this session, for KILL QUERY from another one.
  void readServerThreadId() {
    QSqlQuery query(db_);
    const qlonglong id = query.exec(QStringLiteral("SELECT CONNECTION_ID()")) && query.next() ? query.value(0).toLongLong() : 0;
    std::lock_guard lock(cancelMutex);
    serverThread = id;
  }

  // A failing statement closes the database: later statements rely on these settings.
  void runAfterConnectStatements(TSQLSyntax dialect) {
    for (const QString& statement : AfterConnectStatements(dialect, timeoutSeconds, readOnly)) {
      QString message;
      {
        QSqlQuery query(database());
        if (!query.exec(statement))
          message = DriverErrorText(query.lastError()) + QStringLiteral("\nSQL: ") + statement;
      }
      if (!message.isEmpty()) {
        closeDatabase();
        fail(message);
      }
    }
  }

  // Runs read, a statement that only reads, and returns its result. On a file opened as
  // unchanging (SqliteReaderOpen) a writer may have started meanwhile: when the file changed
  // since the open, the result (or error) may mix two states, so the file is opened again
  // (beside a writer now through SQLite's shared memory) and the statement runs again.
  template <typename T>
  T readConsistently(const std::function<T()>& read) {
    for (int attempt = 1;; ++attempt) {
      try {
        T result = read();
        if (!unchangingFileChanged()) return result;
      } catch (const std::exception&) {
        if (!unchangingFileChanged()) throw;
      }
      if (attempt == kUnchangingReadAttempts)
        fail(QStringLiteral("The database \"%1\" changed while it was being read %2 times; run again.")
                 .arg(unchangingFile_)
                 .arg(kUnchangingReadAttempts));
      openDatabase(openTarget_);
      runAfterConnectStatements(static_cast<TSQLSyntax>(syntax.load()));
    }
  }

  void closeDatabase() {
    opened = false;
    unchangingFile_.clear();
    {
      std::lock_guard lock(cancelMutex);
      sqlite = nullptr;
      serverThread = 0;
    }
    if (!db_.isValid()) return;
    db_.close();
    db_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(connectionName_);
  }

  // The open target's bound on waits, for the after-connect statements. Worker thread only.
  int timeoutSeconds = kDefaultTimeoutSeconds;
  // Read from any thread.
  std::atomic<bool> opened{false};
  std::atomic<int> syntax{ssSQLite};  // the embedded default until a connect succeeds
  std::atomic<bool> readOnly{false};
  std::mutex connectionStringMutex;
  QString connectionString;
  QString openError;  // worker thread only: why the last OpenAsync failed

  // What Interrupt needs, under cancelMutex: the running job's token, the handle or session id,
  // and a KILL QUERY sent that the next job waits for.
  std::mutex cancelMutex;
  quint64 runningToken = 0;
  sqlite3* sqlite = nullptr;
  qlonglong serverThread = 0;
  std::shared_future<void> pendingKill;

  // The token of the job whose Interrupt arrived; 0 when none. Checked by SQLite's progress handler.
  std::atomic<quint64> interruptedToken{0};

  void setRunningToken(quint64 token) {
    std::lock_guard lock(cancelMutex);
    runningToken = token;
    interruptedToken = 0;
  }

  static int stopWhenInterrupted(void* self) {
    const Worker* worker = static_cast<const Worker*>(self);
    const quint64 interrupted = worker->interruptedToken.load();
    return interrupted != 0 && interrupted == worker->runningToken ? 1 : 0;
  }

 private:
  template <typename T>
  static Completion runCaptured(const std::shared_ptr<std::promise<T>>& promise,
                                const std::function<T()>& work) {
    try {
      if constexpr (std::is_void_v<T>) {
        work();
        return [promise] { promise->set_value(); };
      } else {
        auto result = std::make_shared<T>(work());
        return [promise, result] { promise->set_value(std::move(*result)); };
      }
    } catch (...) {
      return [promise, error = std::current_exception()] { promise->set_exception(error); };
    }
  }

  void loop() {
    for (;;) {
      Job job;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        if (jobs_.empty()) return;
        job = std::move(jobs_.front());
        jobs_.pop_front();
      }
      waitForPendingKill();
      Completion completion = job();
      {
        std::lock_guard lock(mutex_);
        pending_.fetch_sub(1);
      }
      idle_.notify_all();
      if (completion) completion();
    }
  }

  // A KILL QUERY sent for the job before must have reached the server before the next
  // statement starts, or it could stop that one.
  void waitForPendingKill() {
    std::shared_future<void> kill;
    {
      std::lock_guard lock(cancelMutex);
      kill = std::move(pendingKill);
      pendingKill = {};
    }
    if (kill.valid()) kill.wait_for(std::chrono::seconds(timeoutSeconds + 10));
  }

  bool unchangingFileChanged() const {
    return !unchangingFile_.isEmpty() && !(FileStampOf(unchangingFile_) == unchangingStamp_);
  }

  static constexpr int kUnchangingReadAttempts = 3;
  const QString connectionName_;
  QSqlDatabase db_;  // worker thread only
  // Worker thread only: what the open database was opened with, and for a SQLite file read as
  // unchanging its name and stamp then ("" otherwise).
  TConnectionTarget openTarget_;
  QString unchangingFile_;
  TFileStamp unchangingStamp_;

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<Job> jobs_;
  std::atomic<int> pending_{0};  // queued and running jobs
  bool stopping_ = false;
  std::thread thread_;
};

namespace {

// Worker thread only.
TQueryResult runQuery(QSqlDatabase& db, const QString& sql, const QVariantList& params) {
  QSqlQuery query(db);
  query.setForwardOnly(true);
  bool ok = false;
  if (params.isEmpty()) {
    ok = query.exec(sql);
  } else {
    if (!query.prepare(sql)) failStatement(query.lastError(), sql);
    for (qsizetype i = 0; i < params.size(); ++i) query.bindValue(int(i), params[i]);
    ok = query.exec();
  }
  if (!ok) failStatement(query.lastError(), sql);
  TQueryResult result;
  const QSqlRecord record = query.record();
  const int columnCount = record.count();
  for (int i = 0; i < columnCount; ++i) result.columns << record.fieldName(i);
  while (query.next()) {
    QVariantList row;
    row.reserve(columnCount);
    for (int i = 0; i < columnCount; ++i) row.append(query.value(i));
    result.rows.push_back(std::move(row));
  }
  if (query.lastError().isValid()) failStatement(query.lastError(), sql);
  return result;
}

[[noreturn]] void failRow(const QString& reason, const QString& sql, std::size_t row, std::size_t rowCount) {
  fail(reason + QStringLiteral("\nSQL: ") + StatementForMessage(sql) +
       QStringLiteral("\nRow %1 of %2.").arg(row + 1).arg(rowCount));
}

QString valueCountError(qsizetype values, qsizetype expected) {
  return QStringLiteral("The row has %1 values; the statement expects %2.").arg(values).arg(expected);
}

// Worker thread only. Prepared once; each row bound by position and executed. A row must fill
// every parameter: a short row would silently keep values of the row before. Rows are given by
// their count, their number of values and a value of a row and column; SQLite binds them itself
// (sqliteRun), the other engines through Qt.
template <typename SqliteRun, typename ValueAt>
void insertRows(QSqlDatabase& db, const QString& sql, std::size_t rowCount,
                const std::function<qsizetype(std::size_t row)>& valueCount, SqliteRun sqliteRun, ValueAt valueAt) {
  if (rowCount == 0) return;
  if (std::unique_ptr<TSqliteStatement> statement = TSqliteStatement::Create(db)) {
    if (!statement->prepare(sql))
      fail(CutErrorText(statement->lastError()) + QStringLiteral("\nSQL: ") + StatementForMessage(sql));
    const int parameters = statement->parameterCount();
    for (std::size_t r = 0; r < rowCount; ++r) {
      if (valueCount(r) != parameters) failRow(valueCountError(valueCount(r), parameters), sql, r, rowCount);
      if (!sqliteRun(*statement, r)) failRow(CutErrorText(statement->lastError()), sql, r, rowCount);
    }
    return;
  }
  QSqlQuery query(db);
  query.setForwardOnly(true);
  if (!query.prepare(sql)) failStatement(query.lastError(), sql);
  const qsizetype parameters = valueCount(0);
  for (std::size_t r = 0; r < rowCount; ++r) {
    if (valueCount(r) != parameters) failRow(valueCountError(valueCount(r), parameters), sql, r, rowCount);
    for (qsizetype c = 0; c < parameters; ++c) query.bindValue(int(c), valueAt(r, c));
    if (!query.exec()) failRow(DriverErrorText(query.lastError()), sql, r, rowCount);
  }
}

void insertRows(QSqlDatabase& db, const QString& sql, const std::vector<QVariantList>& rows) {
  insertRows(
      db, sql, rows.size(), [&](std::size_t r) { return rows[r].size(); },
      [&](TSqliteStatement& statement, std::size_t r) { return statement.execute(rows[r]); },
      [&](std::size_t r, qsizetype c) { return rows[r][c]; });
}

void insertBlock(QSqlDatabase& db, const QString& sql, const TRowBlock& block) {
  insertRows(
      db, sql, block.RowCount(), [&](std::size_t) { return qsizetype(block.ColumnCount()); },
      [&](TSqliteStatement& statement, std::size_t r) { return statement.execute(block, r); },
      [&](std::size_t r, qsizetype c) { return block.Value(r, std::size_t(c)); });
}

// What QueryAsync hands from the worker to the context's thread.
struct TQueryDelivery {
  QPointer<QObject> context;
  // Lives on context's thread (the receiver's) until it has delivered, so checking that context
  // is still alive and calling done happen on that thread, never racing with its destruction.
  QObject* relay = nullptr;
  std::function<void(const TQueryResult& result, const QString& error)> done;
  TQueryResult result;
  QString error;
};

// Receiver's thread only.
void runDelivery(TQueryDelivery& delivery) {
  // Taken out so that done and what it holds are released on this thread, too.
  const auto done = std::move(delivery.done);
  if (delivery.context) done(delivery.result, delivery.error);
}

}  // namespace

// The QueryAsync results that are ready and not yet delivered. Each is delivered once, on its
// receiver's thread: by that thread's event loop, or, on a thread that runs no event loop, by its
// next WaitUntilIdle. Shared with the posted deliveries, which may outlive the connection.
class Connection::Deliveries : public std::enable_shared_from_this<Connection::Deliveries> {
 public:
  // Worker thread, before the query's job ends: a WaitUntilIdle that returns finds it here.
  void add(const std::shared_ptr<TQueryDelivery>& delivery) {
    std::lock_guard lock(mutex_);
    ready_.push_back(delivery);
  }

  // Worker thread, after the job: posts the delivery to the receiver's event loop unless a
  // WaitUntilIdle has taken it already (and deleted the relay). Under the lock, so the two never
  // overlap.
  void post(const std::shared_ptr<TQueryDelivery>& delivery) {
    std::lock_guard lock(mutex_);
    if (std::find(ready_.begin(), ready_.end(), delivery) == ready_.end()) return;
    QMetaObject::invokeMethod(
        delivery->relay,
        [self = shared_from_this(), delivery] {
          delivery->relay->deleteLater();
          if (self->take(delivery)) runDelivery(*delivery);
        },
        Qt::QueuedConnection);
  }

  // Runs the deliveries of the calling thread that are ready, in order, when the thread is not
  // inside an event loop (an event loop delivers them itself).
  void deliverWaiting() {
    QThread* thread = QThread::currentThread();
    if (thread->loopLevel() > 0) return;
    std::vector<std::shared_ptr<TQueryDelivery>> mine;
    {
      std::lock_guard lock(mutex_);
      const auto end = std::stable_partition(ready_.begin(), ready_.end(), [thread](const auto& delivery) {
        return delivery->relay->thread() != thread;
      });
      mine.assign(end, ready_.end());
      ready_.erase(end, ready_.end());
    }
    for (const std::shared_ptr<TQueryDelivery>& delivery : mine) {
      delete delivery->relay;  // this thread's object, with the event posted to it
      runDelivery(*delivery);
    }
  }

 private:
  bool take(const std::shared_ptr<TQueryDelivery>& delivery) {
    std::lock_guard lock(mutex_);
    const auto it = std::find(ready_.begin(), ready_.end(), delivery);
    if (it == ready_.end()) return false;
    ready_.erase(it);
    return true;
  }

  std::mutex mutex_;
  std::vector<std::shared_ptr<TQueryDelivery>> ready_;
};

Connection::Connection(QObject* parent)
    : QObject(parent), deliveries_(std::make_shared<Deliveries>()), worker_(std::make_unique<Worker>()) {}

Connection::~Connection() = default;

void Connection::Open(const QString& connectionString, TSQLSyntax syntax) {
  Connect(connectionString, syntax);
  RunAfterConnectStatements();
}

void Connection::BoundStatementWaits(int factor, int minimumSeconds) {
  boundFactor_ = factor;
  boundMinimumSeconds_ = minimumSeconds;
}

void Connection::Connect(const QString& connectionString, TSQLSyntax syntax) {
  Close();
  TConnectionTarget target = TranslateConnectionString(connectionString);
  if (boundFactor_ > 0)
    BoundNetworkWaits(target, std::max(boundFactor_ * target.timeoutSeconds, boundMinimumSeconds_));
  worker_->call<void>([this, &target, syntax] {
    worker_->openDatabase(target);
    if (syntax == ssMySQL) worker_->readServerThreadId();
  });
  // Only an open database has a dialect and a string: a failed open leaves the former ones.
  {
    std::lock_guard lock(worker_->connectionStringMutex);
    worker_->connectionString = connectionString;
  }
  worker_->syntax = syntax;
}

std::shared_future<void> Connection::OpenAsync(const QString& connectionString, TSQLSyntax syntax) {
  // On the worker the waiting calls of Open run at once.
  return worker_->submit<void>([this, connectionString, syntax] {
    try {
      Open(connectionString, syntax);
    } catch (const std::exception& e) {
      worker_->openError = QString::fromUtf8(e.what());
      throw;
    }
  });
}

void Connection::RunAfterConnectStatements() {
  worker_->call<void>([this] { worker_->runAfterConnectStatements(Syntax()); });
}

void Connection::SetReadOnly(bool readOnly) { worker_->readOnly = readOnly; }

bool Connection::IsReadOnly() const { return worker_->readOnly; }

void Connection::Close() {
  worker_->call<void>([this] {
    worker_->closeDatabase();
    worker_->openError.clear();
  });
}

bool Connection::IsOpen() const { return worker_->opened; }

QString Connection::ConnectionString() const {
  std::lock_guard lock(worker_->connectionStringMutex);
  return worker_->connectionString;
}

TSQLSyntax Connection::Syntax() const { return static_cast<TSQLSyntax>(worker_->syntax.load()); }

void Connection::Execute(const QString& sql) { ExecuteAsync(sql).get(); }

std::shared_future<void> Connection::ExecuteAsync(const QString& sql) {
  return worker_->submit<void>([worker = worker_.get(), sql] {
    QSqlQuery query(worker->database());
    query.setForwardOnly(true);
    if (!query.exec(sql)) failStatement(query.lastError(), sql);
  });
}

bool Connection::IsExecuting() const { return worker_->isExecuting(); }

void Connection::WaitUntilIdle() {
  if (worker_->onWorkerThread()) return;  // every earlier job has finished
  worker_->waitUntilIdle();
  deliveries_->deliverWaiting();
}

TQueryResult Connection::Query(const QString& sql, const QVariantList& params) {
  return worker_->call<TQueryResult>([this, &sql, &params] {
    return worker_->readConsistently<TQueryResult>([&] { return runQuery(worker_->database(), sql, params); });
  });
}

void Connection::QueryAsync(const QString& sql, const QVariantList& params, QObject* context,
                            std::function<void(const TQueryResult& result, const QString& error)> done) {
  Q_ASSERT(context);
  auto delivery = std::make_shared<TQueryDelivery>();
  delivery->context = context;
  delivery->relay = new QObject;
  delivery->relay->moveToThread(context->thread());
  delivery->done = std::move(done);
  worker_->post([worker = worker_.get(), deliveries = deliveries_, sql, params, delivery]() -> Worker::Completion {
    // Nothing may leave the worker thread: every failure becomes the error text.
    try {
      delivery->result =
          worker->readConsistently<TQueryResult>([&] { return runQuery(worker->database(), sql, params); });
    } catch (const std::exception& e) {
      delivery->error = QString::fromUtf8(e.what());
    } catch (...) {
      delivery->error = QStringLiteral("Unknown error while running the query.\nSQL: ") + StatementForMessage(sql);
    }
    deliveries->add(delivery);
    return [deliveries, delivery] { deliveries->post(delivery); };
  });
}

QStringList Connection::Tables() {
  return worker_->call<QStringList>([this] {
    QSqlDatabase& db = worker_->database();
    // MariaDB's and MySQL's ODBC drivers list the tables of every database on the server.
    if (Syntax() == ssMySQL && db.driverName() == QLatin1String("QODBC")) {
      QStringList tables;
      const QString sql = QStringLiteral(
          "SELECT table_name FROM information_schema.tables WHERE table_schema = DATABASE() AND "
          "table_type = 'BASE TABLE'");
      for (const QVariantList& row : runQuery(db, sql, {}).rows) tables << row.at(0).toString();
      return tables;
    }
    return db.tables(QSql::Tables);
  });
}

void Connection::InsertRows(const QString& insertSql, std::vector<QVariantList> rows) {
  auto shared = std::make_shared<std::vector<QVariantList>>(std::move(rows));
  worker_->submit<void>([worker = worker_.get(), insertSql, shared] { insertRows(worker->database(), insertSql, *shared); })
      .get();
}

std::shared_future<void> Connection::InsertBlockAsync(const QString& insertSql,
                                                      std::shared_ptr<const TRowBlock> block) {
  return worker_->submit<void>(
      [worker = worker_.get(), insertSql, block] { insertBlock(worker->database(), insertSql, *block); });
}

void Connection::Run(const std::function<void(QSqlDatabase& db)>& fn) {
  worker_->call<void>([this, &fn] { fn(worker_->database()); });
}

quint64 Connection::NewStatementToken() { return ++statementCounter; }

void Connection::Post(std::function<void()> job, quint64 token) {
  worker_->post([worker = worker_.get(), job = std::move(job), token]() -> Worker::Completion {
    worker->setRunningToken(token);
    job();
    worker->setRunningToken(0);
    return {};
  });
}

void Connection::Interrupt(quint64 token) {
  std::lock_guard lock(worker_->cancelMutex);
  if (token == 0 || worker_->runningToken != token) return;
  if (worker_->sqlite) {
    worker_->interruptedToken = token;
    sqlite3_interrupt(worker_->sqlite);
    return;
  }
  if (worker_->serverThread == 0) return;
  if (!control_) control_ = std::make_unique<Connection>();
  auto sent = std::make_shared<std::promise<void>>();
  worker_->pendingKill = sent->get_future().share();
  control_->Post(
      [control = control_.get(), connectionString = ConnectionString(), thread = worker_->serverThread, sent] {
        try {
          if (!control->IsOpen()) control->Open(connectionString, ssMySQL);
          control->Execute(QStringLiteral("KILL QUERY %1").arg(thread));
        } catch (...) {
          // The statement runs on to its end; the caller has stopped waiting for it.
        }
        sent->set_value();
      },
      0);
}

}  // namespace kvt
