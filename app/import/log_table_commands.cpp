/*
 * Creates, empties and deletes the four log tables and keeps the import ledger in step with them.
 * The table checks compare the connection's table list with LogTableName for each log type.
 * Recreating drops every log table and the ledger table, ignoring failures, before
 * CreateLogTables, whose errors do reach the caller. Emptying and deleting days or years go
 * through TImportLedger, which first ensures that its own table exists.
 */
#include "app/import/log_table_commands.h"

#include <QStringList>

#include "db/connection.h"
#include "db/import_ledger.h"
#include "db/table_statements.h"

namespace kvt {

namespace {

bool HasTable(const QStringList& tables, int logType) {
  // The comparison ignores case, so a database that reports SMTP or Smtp still matches the log
  // table's name.
  return tables.contains(QString::fromStdString(LogTableName(logType)), Qt::CaseInsensitive);
}

}  // namespace

// True as soon as any one of the four tables is absent; AnyLogTableExists is the opposite check
// and is true as soon as one is present.
bool LogTablesMissing(Connection& connection) {
  const QStringList tables = connection.Tables();
  for (int logType = 0; logType < kLogTypeCount; ++logType)
    if (!HasTable(tables, logType)) return true;
  return false;
}

bool AnyLogTableExists(Connection& connection) {
  const QStringList tables = connection.Tables();
  for (int logType = 0; logType < kLogTypeCount; ++logType)
    if (HasTable(tables, logType)) return true;
  return false;
}

void EnsureImportLedger(Connection& connection) { TImportLedger(connection).EnsureTable(); }

void RecreateLogTables(Connection& connection) {
  for (int logType = 0; logType < kLogTypeCount; ++logType) {
    try {
      DropLogTable(connection, TLogType(logType));
    } catch (const std::exception&) {
      // A table that is not there cannot be dropped; creating it is what matters.
    }
  }
  // An error in any drop statement skips the ones after it and is ignored, so a missing ledger
  // table does not stop the create.
  try {
    // The ledger of the rows just dropped goes with them.
    for (const QString& statement : DropImportsTableStatement(connection.Syntax()))
      connection.Execute(statement);
  } catch (const std::exception&) {
  }
  // Outside every try block, so a failure while creating the tables reaches the caller.
  CreateLogTables(connection);
}

void EmptyLogTables(Connection& connection) {
  TImportLedger ledger(connection);
  // The ledger table is ensured before the loop, because each table is emptied through the ledger.
  ledger.EnsureTable();
  for (int logType = 0; logType < kLogTypeCount; ++logType) ledger.EmptyLogTable(TLogType(logType));
}

void DeleteServerDay(Connection& connection, TDay day, const QString& server) {
  TImportLedger ledger(connection);
  ledger.EnsureTable();
  // kTableMaskAll removes the day from all log tables for that server in a single ledger call.
  ledger.DeleteLogDay(kTableMaskAll, day, server);
}

void DeleteServerYear(Connection& connection, int year, const QString& server) {
  TImportLedger ledger(connection);
  ledger.EnsureTable();
  ledger.DeleteLogYear(year, server);
}

}  // namespace kvt
