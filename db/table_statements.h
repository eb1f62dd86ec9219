#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <vector>

#include "core/date_time.h"
#include "core/log_types.h"

namespace kvt {

class TSqlExecutor;

// Bits of a table mask, for operations that address several log tables.
constexpr int kTableMaskSMTP = 1;
constexpr int kTableMaskPOP3 = 2;
constexpr int kTableMaskAntiSpam = 4;
constexpr int kTableMaskAntiVirus = 8;
constexpr int kTableMaskAll = 15;

// The statement texts of the log tables and the domains table, in the order they are sent.
// Each gives no statement for a syntax without statements (see HasStatements) or an unknown
// log type.

// CREATE TABLE, then the dialect's separate index statements.
QStringList CreateLogTableStatements(TSQLSyntax syntax, TLogType logType);
// The four tables in the order smtp, pop3, antispam, antivirus.
QStringList CreateLogTablesStatements(TSQLSyntax syntax);
QStringList DropLogTableStatement(TSQLSyntax syntax, TLogType logType);
QStringList EmptyLogTableStatement(TSQLSyntax syntax, TLogType logType);
// MySQL locks the table for the import (the SMTP summary tables with it when withSummaries);
// SQLite makes the import one transaction; the other dialects import without a lock.
QStringList LockLogTableStatement(TSQLSyntax syntax, TLogType logType, bool withSummaries = false);
QStringList UnlockLogTablesStatement(TSQLSyntax syntax);
// One statement per table selected in tableMask, in table order. With a server only that
// server's rows go (" AND lg_Server='main'"); without one (nullopt), every server's.
QStringList DeleteLogDayStatements(TSQLSyntax syntax, int tableMask, TDay day,
                                   const std::optional<QString>& server = std::nullopt);
// One statement per table for 1 January to 31 December of year; server as above.
QStringList DeleteLogYearStatements(TSQLSyntax syntax, int year,
                                    const std::optional<QString>& server = std::nullopt);
// today minus days, the oldest day whose rows DeleteLogsOlderThan keeps. Throws TError when that
// day lies outside the years 1-9999 (a "keep forever" count of days), so nothing wraps.
TDay OldestDayKept(int days, TDay today);
// Rows dated before today minus days; rows of that day stay. Throws as OldestDayKept.
QStringList DeleteLogsOlderThanStatement(TSQLSyntax syntax, TLogType logType, int days, TDay today);
// The import ledger "imports": one row per file import, created with the log tables.
QStringList CreateImportsTableStatements(TSQLSyntax syntax);
// Adds the ledger's last day (im_LastDay) to a ledger made before it existed.
QStringList AddImportsLastDayStatement(TSQLSyntax syntax);
QStringList DropImportsTableStatement(TSQLSyntax syntax);
// The key column of a log table: "lg_AI", "pop_AI", "as_AI", "av_AI".
QString LogKeyColumn(TLogType logType);
// The day column of a log table: "lg_Date", "pop_Date", "as_Date", "av_Date".
QString LogDateColumn(TLogType logType);
// The rows of one import: keys firstAI to lastAI (to the end without one) of the server's rows.
QStringList DeleteLogRowsStatement(TSQLSyntax syntax, TLogType logType, qint64 firstAI,
                                   std::optional<qint64> lastAI, const QString& server);
QStringList CreateDomainsTableStatements(TSQLSyntax syntax);
// The domain is written as an escaped literal, so any text stays one value.
QStringList InsertDomainStatement(TSQLSyntax syntax, const QString& domain);

// The same statements run on executor in its own dialect. Each throws the TDbError of the first
// failing statement; the statements before it stay done.
// The four log tables, then the import ledger, then the SMTP summaries (db/summary_tables.h).
void CreateLogTables(TSqlExecutor& executor);
// Whether a driver's message says that what a CREATE or ALTER ... ADD was to make is there
// already (a table, an index, a column), in any engine's words.
bool IsAlreadyExistsError(const std::string& message);
// The creations that may race with another program making the same (several importers starting
// on one empty database): each statement that meets what exists already counts as done. Each
// returns whether it made the table itself (false: it was there). Other errors throw TDbError.
bool CreateLogTable(TSqlExecutor& executor, TLogType logType);
bool CreateImportsTable(TSqlExecutor& executor);
void AddImportsLastDay(TSqlExecutor& executor);
bool CreateDomainsTable(TSqlExecutor& executor);
// The smtp table takes its summary tables with it.
void DropLogTable(TSqlExecutor& executor, TLogType logType);
void EmptyLogTable(TSqlExecutor& executor, TLogType logType);
// Throws TDbError "The table \"smtp\" could not be locked for the import: <driver message>".
void LockLogTable(TSqlExecutor& executor, TLogType logType, bool withSummaries = false);
void UnlockLogTables(TSqlExecutor& executor);
void DeleteLogDay(TSqlExecutor& executor, int tableMask, TDay day,
                  const std::optional<QString>& server = std::nullopt);
void DeleteLogYear(TSqlExecutor& executor, int year, const std::optional<QString>& server = std::nullopt);
// Counts the days back from the machine's local date.
void DeleteLogsOlderThan(TSqlExecutor& executor, TLogType logType, int days);

// The most characters each named column of a log table holds (its MySQL char/varchar width), 0
// for columns without a limit (numbers, dates, text). Sinks cut values to it so every engine
// stores the same value: MySQL would cut silently, the ODBC servers would reject the row, and
// SQLite would keep the whole text. Unknown columns have no limit.
std::vector<int> TextColumnWidths(TLogType logType, const std::vector<std::string>& columns);

}  // namespace kvt
