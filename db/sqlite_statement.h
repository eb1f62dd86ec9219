#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QVariantList>
#include <memory>

namespace kvt {

// A prepared statement run through SQLite's own C functions on the handle of a QSQLITE connection,
// for bulk inserts: Qt's binding costs a string allocation and a hash lookup per value, several
// times what SQLite needs to store the row. The functions are looked up in the SQLite library the
// Qt driver itself uses, so handle and code always belong together; nothing else is linked.
// Only on the thread that owns the connection.
class TSqliteStatement {
 public:
  // nullptr when db is not an open QSQLITE connection or SQLite's functions cannot be reached;
  // the caller then uses Qt's own binding.
  static std::unique_ptr<TSqliteStatement> Create(QSqlDatabase& db);
  ~TSqliteStatement();
  TSqliteStatement(const TSqliteStatement&) = delete;
  TSqliteStatement& operator=(const TSqliteStatement&) = delete;

  bool prepare(const QString& sql);
  int parameterCount() const;
  // Binds the values by position (typed like Qt's driver binds them) and runs the statement once.
  // The values must stay alive until the next call.
  bool execute(const QVariantList& values);
  // SQLite's message for the last failure.
  QString lastError() const { return lastError_; }

 private:
  struct TApi;
  TSqliteStatement(const TApi& api, void* handle) : api_(api), handle_(handle) {}
  bool bind(int position, const QVariant& value);
  void fail();

  const TApi& api_;
  void* handle_;
  void* statement_ = nullptr;
  QString lastError_;
};

}  // namespace kvt
