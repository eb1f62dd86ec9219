/*
 * Runs database work on a connection's worker thread and hands the outcome back on the receiver's
 * thread. Query and Call go through start, which posts one job that runs the work once and
 * delivers the whole result; Open keeps a TCursor, and readChunk reads `rows` rows at a time, each
 * fetch posting another read behind the last. Every delivery passes through deliver, which queues
 * a function on the Relay; finish, cancel and receiverGone detach that Relay under relayMutex_, so
 * nothing reaches the receiver afterwards. Each posted job holds a shared_ptr to the task, keeping
 * it alive until the job has run.
 */
#include "db/query_task.h"

#include <QMetaObject>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include "db/statement_error.h"

namespace kvt {

// Lives on the receiver's thread as its child: deliveries are posted to it, and its end (the
// receiver's end) cancels the task.
class TQueryTask::Relay : public QObject {
 public:
  explicit Relay(QObject* receiver) : QObject(receiver) {}
  ~Relay() override {
    // finish and cancel empty task_ before deleting the relay, so only a relay destroyed together
    // with its receiver reports here.
    if (const std::shared_ptr<TQueryTask> task = task_.lock()) task->receiverGone();
  }
  std::weak_ptr<TQueryTask> task_;
};

// The open statement of Open. Worker thread only.
struct TQueryTask::TCursor {
  std::unique_ptr<QSqlQuery> query;
  bool started = false;    // the statement ran once
  bool exhausted = false;  // every row was read
  qint64 offset = 0;       // rows read so far
};

namespace {

// Only a query without a LIMIT of its own can be read page by page; anything else (an INSERT, a
// SHOW, a query with its LIMIT) runs once.
bool pageable(const QString& sql) {
  static const QRegularExpression query(QStringLiteral(R"(^\s*(SELECT|WITH)\b)"),
                                        QRegularExpression::CaseInsensitiveOption);
  // Matches a LIMIT only at the very end, optionally with ",n" or "OFFSET n" and a ";": "SELECT a
  // FROM t LIMIT 5,10;" runs once, while a LIMIT inside a subquery followed by more text leaves
  // the query pageable.
  static const QRegularExpression limit(QStringLiteral(R"(\bLIMIT\s+\d+\s*(,\s*\d+|\s+OFFSET\s+\d+)?\s*;?\s*$)"),
                                        QRegularExpression::CaseInsensitiveOption);
  return query.match(sql).hasMatch() && !limit.match(sql).hasMatch();
}

// The page of a query: on a line of its own (the query may end in a "--" comment), after any ";".
QString pageStatement(QString sql, qint64 offset, int rows) {
  while (!sql.isEmpty() && (sql.back().isSpace() || sql.back() == QLatin1Char(';'))) sql.chop(1);
  // For example, "SELECT a FROM t;  " with offset 200 and rows 100 becomes "SELECT a FROM t\nLIMIT
  // 200,100".
  return sql + QStringLiteral("\nLIMIT %1,%2").arg(offset).arg(rows);
}

// A std::exception gives its own text; any other thrown value gives a generic message naming the
// statement.
QString errorText(const std::exception_ptr& error, const QString& sql) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("Unknown error while running the query.\nSQL: ") + StatementForMessage(sql);
  }
}

}  // namespace

TQueryTask::TQueryTask(std::shared_ptr<Connection> connection, QObject* receiver)
    : connection_(std::move(connection)), token_(Connection::NewStatementToken()), relay_(new Relay(receiver)) {}

TQueryTask::~TQueryTask() {
  // An open cursor is closed on the connection's thread, behind what runs there now.
  if (cursor_ && cursor_->query)
    connection_->Post([query = cursor_->query.release()] { delete query; }, 0);
}

std::shared_ptr<TQueryTask> TQueryTask::Query(std::shared_ptr<Connection> connection, const QString& sql,
                                              const QVariantList& params, QObject* receiver, TResultDone done) {
  return start(
      std::move(connection), sql, [sql, params](Connection& on) { return on.Query(sql, params); }, receiver,
      std::move(done));
}

std::shared_ptr<TQueryTask> TQueryTask::Call(std::shared_ptr<Connection> connection, TWork work, QObject* receiver,
                                             TResultDone done) {
  return start(std::move(connection), QString(), std::move(work), receiver, std::move(done));
}

std::shared_ptr<TQueryTask> TQueryTask::start(std::shared_ptr<Connection> connection, const QString& sql, TWork work,
                                              QObject* receiver, TResultDone done) {
  std::shared_ptr<TQueryTask> task(new TQueryTask(std::move(connection), receiver));
  // The relay gets a weak pointer only, so the receiver's end can reach the task without keeping
  // it alive.
  task->relay_->task_ = task;
  task->statement_ = sql;
  // A raw pointer is enough inside the job: post wraps it with a shared_ptr that keeps the task
  // alive while it runs.
  TQueryTask* self = task.get();
  task->post([self, work = std::move(work), done = std::move(done)]() mutable {
    // A cancel that comes before the worker reaches the job skips the work entirely.
    if (self->cancelled_) return;
    // Shared, so the delivered std::function can be copied without copying the rows.
    auto result = std::make_shared<TQueryResult>();
    QString error;
    try {
      *result = work(*self->connection_);
    } catch (...) {
      error = errorText(std::current_exception(), self->statement_);
    }
    self->deliver([self, result, error, done = std::move(done)] {
      // finish runs first, so done already sees isActive() false and the relay detached.
      self->finish();
      done(*result, error);
    });
  });
  return task;
}

std::shared_ptr<TQueryTask> TQueryTask::Open(std::shared_ptr<Connection> connection, const QString& sql, int rows,
                                             QObject* receiver, TChunkDone chunk) {
  std::shared_ptr<TQueryTask> task(new TQueryTask(std::move(connection), receiver));
  task->relay_->task_ = task;
  task->statement_ = sql;
  task->cursor_ = std::make_unique<TCursor>();
  task->chunkDone_ = std::move(chunk);
  task->fetch(rows);
  return task;
}

void TQueryTask::post(std::function<void()> job) {
  // All jobs of this task carry token_, the same token that cancel passes to Interrupt.
  connection_->Post([self = shared_from_this(), job = std::move(job)] { job(); }, token_);
}

void TQueryTask::deliver(std::function<void()> fn) {
  std::lock_guard lock(relayMutex_);
  // The lock keeps finish, cancel or receiverGone from swapping relay_ away between this check and
  // the queueing; the cancelled_ check inside the queued call drops a delivery cancelled after it
  // was queued.
  if (!relay_ || cancelled_) return;
  QMetaObject::invokeMethod(
      relay_,
      [self = shared_from_this(), fn = std::move(fn)] {
        if (!self->cancelled_) fn();
      },
      Qt::QueuedConnection);
}

void TQueryTask::fetch(int rows) {
  // After the last chunk, an error or a cancel, fetch does nothing.
  if (!isActive() || !cursor_) return;
  post([this, rows] { readChunk(std::max(rows, 1)); });
}

void TQueryTask::readChunk(int rows) {
  if (cancelled_) {
    closeCursor();
    return;
  }
  auto chunk = std::make_shared<TQueryChunk>();
  TCursor& cursor = *cursor_;
  try {
    connection_->Run([&](QSqlDatabase& db) {
      if (cursor.exhausted) {
        chunk->atEnd = true;
        return;
      }
      // Qt's MySQL driver stores a whole result in memory: page by page instead.
      const bool paged = db.driverName() == QLatin1String("QMYSQL") && pageable(statement_);
      // There is no open query on the first read and, in paged mode, after every full page: with
      // rows 100, the first read runs "LIMIT 0,100", and once it returns 100 rows the next fetch
      // runs "LIMIT 100,100".
      if (!cursor.query) {
        chunk->first = !cursor.started;
        const QString sql = paged ? pageStatement(statement_, cursor.offset, rows) : statement_;
        cursor.started = true;
        cursor.query = std::make_unique<QSqlQuery>(db);
        cursor.query->setForwardOnly(true);
        if (!cursor.query->exec(sql)) {
          chunk->error = StatementErrorText(cursor.query->lastError(), statement_);
          cursor.exhausted = true;
          cursor.query.reset();
          return;
        }
        if (chunk->first) {
          const QSqlRecord record = cursor.query->record();
          for (int i = 0; i < record.count(); ++i) chunk->columns << record.fieldName(i);
          if (chunk->columns.isEmpty()) chunk->columns << QString();
        }
      }
      QSqlQuery& query = *cursor.query;
      const int columns = query.record().count();
      TResultRowsBuilder read;
      while (read.rowCount() < rows && query.next()) {
        for (int i = 0; i < columns; ++i) read.add(query.value(i));
        read.endRow();
      }
      chunk->rows = read.take();
      cursor.offset += qint64(chunk->rows.rowCount());
      // A short read marks the end: a page returning 37 of 100 rows is the last one. A result of
      // exactly 100 rows needs one more fetch that returns none before atEnd is set.
      if (chunk->rows.rowCount() < rows) {
        if (query.lastError().isValid()) chunk->error = StatementErrorText(query.lastError(), statement_);
        chunk->atEnd = true;
        cursor.exhausted = true;
        cursor.query.reset();  // every row read: free the statement at once
      } else if (paged) {
        cursor.query.reset();  // the next page is a statement of its own
      }
    });
  } catch (const std::exception& e) {
    // A failure of the connection itself ends the cursor just like a statement error.
    chunk->error = QString::fromUtf8(e.what());
    cursor.exhausted = true;
    cursor.query.reset();
  }
  // A cancel during the read leaves the cursor closed here, and nothing is delivered.
  if (cancelled_) {
    closeCursor();
    return;
  }
  deliver([this, chunk] {
    // The last chunk detaches the relay before the handler runs, so the handler sees isActive()
    // false.
    if (chunk->atEnd || !chunk->error.isEmpty()) finish();
    chunkDone_(*chunk);
  });
}

void TQueryTask::closeCursor() {
  if (cursor_) cursor_->query.reset();
}

void TQueryTask::finish() {
  finished_ = true;
  Relay* relay = nullptr;
  {
    std::lock_guard lock(relayMutex_);
    // Swapped under the lock, so a deliver running on the worker thread meanwhile finds no relay.
    std::swap(relay, relay_);
  }
  if (!relay) return;
  relay->task_.reset();
  relay->deleteLater();
}

void TQueryTask::cancel() {
  // exchange lets only the first of cancel and receiverGone interrupt the statement and close the
  // cursor.
  if (cancelled_.exchange(true)) return;
  connection_->Interrupt(token_);
  Relay* relay = nullptr;
  {
    std::lock_guard lock(relayMutex_);
    std::swap(relay, relay_);
  }
  if (relay) {
    relay->task_.reset();
    relay->deleteLater();
  }
  // The query is closed by a job on the worker thread, where it is used; once finished_ is set,
  // the last read has already freed it.
  if (cursor_ && !finished_) post([this] { closeCursor(); });
}

void TQueryTask::receiverGone() {
  {
    std::lock_guard lock(relayMutex_);
    // The relay is being destroyed by Qt at this point, so it is only forgotten here, never
    // deleted again.
    relay_ = nullptr;
  }
  if (cancelled_.exchange(true)) return;
  connection_->Interrupt(token_);
  if (cursor_ && !finished_) post([this] { closeCursor(); });
}

}  // namespace kvt
