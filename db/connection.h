#pragma once

#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <vector>

#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "db/sql_executor.h"

namespace kvt {

class TRowBlock;

// Rows of a query, in column order.
struct TQueryResult {
  QStringList columns;
  std::vector<QVariantList> rows;
};

// One database connection. It owns one worker thread on which its QSqlDatabase lives; every
// statement of the connection runs there, in the order it was given. Callers either wait
// (Execute, Query, InsertRows) or get a future / a completion on their own event loop
// (ExecuteAsync, QueryAsync, InsertRowsAsync). Public functions may be called from any thread.
class Connection : public QObject, public TSqlExecutor {
  Q_OBJECT

 public:
  explicit Connection(QObject* parent = nullptr);
  ~Connection() override;

  // For a program whose every statement is short (the importer's batches of about 1 MB): a MySQL
  // connection opened after this call gives up any wait for the server after factor x the
  // connection string's Timeout, at least minimumSeconds, so a server that stops answering ends
  // the statement with an error (LostConnectionText first) instead of holding the program for
  // ever. Report connections keep unbounded reads: a long report may rightly take minutes.
  void BoundStatementWaits(int factor, int minimumSeconds);
  // Connect, then RunAfterConnectStatements. Throws TDbError with the driver's message (never the
  // password); the connection is closed after any failure.
  void Open(const QString& connectionString, TSQLSyntax syntax);
  // Open on the worker thread, without waiting (a server that does not answer holds no caller;
  // the connection string's Timeout bounds it). Statements queued after it run once it is open;
  // when it failed they fail with its message.
  std::shared_future<void> OpenAsync(const QString& connectionString, TSQLSyntax syntax);
  // Closes any open database, translates the ADO connection string and opens it, without the
  // dialect's statements. Syntax() and ConnectionString() take the new values only when the open
  // succeeds. For callers that act between the open and the statements (the data module
  // remembers every connection that opened, also one whose statements then fail).
  void Connect(const QString& connectionString, TSQLSyntax syntax);
  // The dialect's statements after connecting (MySQL: SET SESSION sql_mode="REAL_AS_FLOAT";
  // SET SESSION lock_wait_timeout=<Timeout>; MSSQLServer: SET DATEFORMAT DMY; SQLite: WAL journal,
  // synchronous NORMAL, busy timeout).
  // A failing statement closes the connection and throws TDbError with its message.
  void RunAfterConnectStatements();
  // For the next Connect or Open: a connection that only reads changes nothing in the database.
  // SQLite opens the file read-only (its journal mode stays, a missing or empty file is not made
  // a database) and leaves no file behind: a WAL database that no writer holds is read as
  // unchanging, needing no -wal or -shm file and no folder it may write, and Query runs its
  // statement again when a writer changed the file meanwhile (SqliteReaderOpen). A MySQL
  // session refuses writes, ODBC asks for read-only access.
  void SetReadOnly(bool readOnly);
  bool IsReadOnly() const;
  void Close();
  bool IsOpen() const;
  QString ConnectionString() const;
  TSQLSyntax Syntax() const override;

  void Execute(const QString& sql) override;
  std::shared_future<void> ExecuteAsync(const QString& sql) override;
  bool IsExecuting() const override;
  // Waits until every queued statement has finished. On a thread that is not inside an event
  // loop it then runs the QueryAsync completions due to that thread, in order.
  void WaitUntilIdle() override;

  // Read-only query with positional "?" parameters bound as values. Throws TDbError.
  TQueryResult Query(const QString& sql, const QVariantList& params = {});
  // The same on the worker; done runs on context's thread with the rows or an error text
  // (nothing runs when context is gone by then). It runs from that thread's event loop; a thread
  // that runs none (a plain worker thread) gets its completions in its next WaitUntilIdle.
  void QueryAsync(const QString& sql, const QVariantList& params, QObject* context,
                  std::function<void(const TQueryResult& result, const QString& error)> done);

  // Names of the tables of the database (lower case as stored).
  QStringList Tables();

  // One prepared statement executed once per row, in order. Throws TDbError at the first
  // failing row (the rows before it stay).
  void InsertRows(const QString& insertSql, std::vector<QVariantList> rows);
  // The rows of a block (the import's path), its log texts encoded already.
  std::shared_future<void> InsertBlockAsync(const QString& insertSql, std::shared_ptr<const TRowBlock> block);

  // Runs fn on the worker thread with the open database and waits. For the rare job that needs
  // the database itself (transactions, driver features). Inside fn the connection's waiting calls
  // (Execute, Query, ...) run at once, as they would otherwise wait for fn itself.
  void Run(const std::function<void(QSqlDatabase& db)>& fn);

  // A number that names one request's statements for Interrupt; unique in the process.
  static quint64 NewStatementToken();
  // Runs job on the worker thread after everything queued before it, without waiting; inside job
  // the connection's waiting calls run at once. job must not throw. While it runs,
  // Interrupt(token) stops its statement.
  void Post(std::function<void()> job, quint64 token);
  // Stops the statement of the job posted with token when that job is running now, and nothing
  // else: SQLite interrupts this connection's handle; MySQL sends KILL QUERY for this
  // connection's own thread id (read when it connected) through a control connection of its own,
  // and the next job waits until the server has taken it, so it never hits a later statement.
  // Other servers stop at the job's end. Any thread.
  void Interrupt(quint64 token);

 private:
  class Worker;
  class Deliveries;
  int boundFactor_ = 0;
  int boundMinimumSeconds_ = 0;
  std::unique_ptr<Connection> control_;  // MySQL: sends KILL QUERY; opened at the first Interrupt
  std::shared_ptr<Deliveries> deliveries_;
  // Last: destroyed first, so the jobs it still runs find the members above.
  std::unique_ptr<Worker> worker_;
};

}  // namespace kvt
