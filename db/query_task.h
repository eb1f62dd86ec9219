#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "db/connection.h"
#include "db/result_rows.h"

class QSqlQuery;

namespace kvt {

// A piece of a result read by TQueryTask::Open.
struct TQueryChunk {
  QStringList columns;  // the first chunk only (one empty name for a statement without rows)
  TResultRows rows;     // read into compact blocks on the connection's thread
  bool first = false;
  bool atEnd = false;  // no row follows
  QString error;       // the database's message; nothing follows
};

// One request to a connection: a statement (or a job of several) runs on the connection's
// worker thread, and its result arrives on the receiver's thread, whole (Query, Call) or in
// chunks read from one open cursor (Open, fetch). Nothing is delivered after cancel() or once
// the receiver is gone; both also stop the statement if it is running now (Connection::Interrupt)
// and close its cursor on the connection's thread. Nothing here waits for the database.
// Create, fetch and cancel on the receiver's thread. The task lives as long as a handle or its
// unfinished work holds it: dropping the handle does not cancel it.
// connection: NewSharedConnection / BorrowConnection (db/shared_connection.h).
class TQueryTask : public std::enable_shared_from_this<TQueryTask> {
 public:
  using TResultDone = std::function<void(const TQueryResult& result, const QString& error)>;
  using TChunkDone = std::function<void(TQueryChunk& chunk)>;
  using TWork = std::function<TQueryResult(Connection& connection)>;

  // Every row of sql ("?" parameters bound as values); done runs once, with the rows or the error.
  static std::shared_ptr<TQueryTask> Query(std::shared_ptr<Connection> connection, const QString& sql,
                                           const QVariantList& params, QObject* receiver, TResultDone done);
  // work on the connection's thread (several statements, a transaction; the connection's
  // waiting calls run at once there); done gets what it returns, or its exception's text.
  static std::shared_ptr<TQueryTask> Call(std::shared_ptr<Connection> connection, TWork work, QObject* receiver,
                                          TResultDone done);
  // sql's first `rows` rows; each fetch(rows) reads on from the same cursor (the statement never
  // runs again). chunk runs for every piece, the last one with atEnd or an error. On MySQL, whose
  // Qt driver holds a whole result in memory, each piece is a page of its own ("LIMIT o,n").
  static std::shared_ptr<TQueryTask> Open(std::shared_ptr<Connection> connection, const QString& sql, int rows,
                                          QObject* receiver, TChunkDone chunk);
  ~TQueryTask();
  TQueryTask(const TQueryTask&) = delete;
  TQueryTask& operator=(const TQueryTask&) = delete;

  // After a chunk without atEnd: the next `rows` rows (queued behind a read in flight).
  void fetch(int rows);
  void cancel();
  bool isCancelled() const { return cancelled_; }
  // True until the whole result, the last chunk or an error was delivered, or cancel().
  bool isActive() const { return !cancelled_ && !finished_; }
  const QString& statement() const { return statement_; }
  Connection& connection() const { return *connection_; }

 private:
  class Relay;
  struct TCursor;

  TQueryTask(std::shared_ptr<Connection> connection, QObject* receiver);
  static std::shared_ptr<TQueryTask> start(std::shared_ptr<Connection> connection, const QString& sql, TWork work,
                                           QObject* receiver, TResultDone done);
  void post(std::function<void()> job);
  // Worker thread: hands fn to the receiver's thread unless the task was cancelled meanwhile.
  void deliver(std::function<void()> fn);
  void readChunk(int rows);  // worker thread
  void closeCursor();        // worker thread
  void finish();             // receiver's thread
  void receiverGone();

  std::shared_ptr<Connection> connection_;
  const quint64 token_;
  QString statement_;
  std::atomic<bool> cancelled_{false};
  bool finished_ = false;       // receiver's thread
  std::unique_ptr<TCursor> cursor_;  // Open: the worker thread's state
  TChunkDone chunkDone_;
  std::mutex relayMutex_;
  Relay* relay_ = nullptr;  // lives on the receiver's thread, a child of the receiver
};

}  // namespace kvt
