#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QVariantList>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

namespace kvt {

class TRowBlock;

// A prepared statement run through SQLite's own C interface on the handle of a QSQLITE connection,
// for bulk inserts: Qt's binding costs a string allocation and a hash lookup per value, several
// times what SQLite needs to store the row. Qt's driver uses the system's SQLite library, the one
// linked here, so handle and code belong together. Only on the thread that owns the connection.
class TSqliteStatement {
 public:
  // nullptr when db is not an open QSQLITE connection; the caller then uses Qt's own binding.
  static std::unique_ptr<TSqliteStatement> Create(QSqlDatabase& db);
  // The handle of an open QSQLITE connection, nullptr for any other.
  static sqlite3* Handle(QSqlDatabase& db);
  ~TSqliteStatement();
  TSqliteStatement(const TSqliteStatement&) = delete;
  TSqliteStatement& operator=(const TSqliteStatement&) = delete;

  bool prepare(const QString& sql);
  int parameterCount() const;
  // Binds the values by position (typed like Qt's driver binds them) and runs the statement once.
  // The values must stay alive until the next call.
  bool execute(const QVariantList& values);
  // The same for one row of a block, its texts bound in place (UTF-8 already).
  bool execute(const TRowBlock& block, std::size_t row);
  // SQLite's message for the last failure.
  QString lastError() const { return lastError_; }

 private:
  explicit TSqliteStatement(sqlite3* handle) : handle_(handle) {}
  bool bind(int position, const QVariant& value);
  bool step();
  void fail();

  sqlite3* handle_;
  sqlite3_stmt* statement_ = nullptr;
  QString lastError_;
};

}  // namespace kvt
