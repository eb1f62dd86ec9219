#pragma once

#include <QString>

#include "core/date_time.h"

namespace kvt {

class Connection;

// What the import window's commands do with the database. Each waits for its statements on the
// calling thread, so the window runs them on a worker thread (RunBusyWork, TQueryTask::Call),
// never on its own. Deletions go through the import ledger, which takes the ledger rows of what
// they delete with them. Each throws the first failure's TDbError.

// True when any of the four log tables is missing.
bool LogTablesMissing(Connection& connection);
// True when any of the four log tables exists.
bool AnyLogTableExists(Connection& connection);
// A database of an older KVT gets its import ledger, empty.
void EnsureImportLedger(Connection& connection);
// Drops the log tables and the ledger (missing ones are no error) and creates them empty.
void RecreateLogTables(Connection& connection);
// Every row of the four log tables and of the ledger.
void EmptyLogTables(Connection& connection);
// The server's rows of one day, resp. one year, in the four log tables.
void DeleteServerDay(Connection& connection, TDay day, const QString& server);
void DeleteServerYear(Connection& connection, int year, const QString& server);

}  // namespace kvt
