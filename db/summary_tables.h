#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <string>

#include "core/date_time.h"
#include "core/log_types.h"

namespace kvt {

// The SMTP summary tables: per day the counts and sums the statistics read, so they need not scan
// the raw rows of a long history. Created with the log tables; every import and every deletion
// of KVT keeps them exact in the same transaction as the rows; triggers mark a day changed
// outside KVT as dirty.
//
// Key columns have the type of the smtp column they hold (same width; on MySQL the same charset
// and collation, as the tables are created in the same database with its defaults), so grouping
// and comparing behave as on the raw rows.
//
// NULL keys: a key column holds the raw value itself, NULL included (a NULL lg_FromDomain is a
// NULL sm_Domain). There is no unique key: writers never update a row. Rebuilds replace whole
// days (DELETE of the days, rows grouped anew); an SQLite import appends the sums of its own rows
// (TSummaryAggregator), so a key may have several rows in a day and readers add them up. Every
// day table has one index, on sm_Date: readers over long histories read the month rollups below,
// so a day table serves ranges of days only, and every further index would cost each imported
// row. A reader groups and filters the stored keys exactly as it would the raw columns: nothing to
// turn back. Re-grouping over days (SUM(sm_Count) ... GROUP BY sm_Domain) gives the raw grouping's
// one NULL group.
//
// Rows with a NULL lg_Date are never summarized (every day range excludes them anyway).
//
// Sums are exact integers (BIGINT; MSAccess has none, a double holds them exactly). sm_Duration is
// NULL where every lg_Duration of the group is NULL, as SUM gives on the raw rows;
// sm_DurationCount counts the non-NULL durations, so AVG(lg_Duration) is
// SUM(sm_Duration)/SUM(sm_DurationCount).
//
// Freshness (see UnsummarizedDaysSql): no smtp_sum_mark row = never summarized (answer raw);
// otherwise a day is unsummarized when it has a row with lg_AI > sm_LastAI (stored outside KVT) or
// is 'dirty' in smtp_sum_days (changed outside KVT). A day without smtp_sum_days row had no rows.
// ReadSummaryFreshness (db/summary_store.h) gives the unsummarized days of a range. Rows stored
// without TImportLedger::Record are above the mark until TSummaryRebuild summarizes them.
//
// Triggers on smtp DELETE and UPDATE (SQLite, MySQL, MSSQLServer) mark the OLD and NEW day dirty,
// and a DELETE lowers sm_LastAI (never raises it) to the highest key left when it deleted rows
// above it: SQLite (and MySQL after a restart, on older servers) hands those keys out again, so
// rows inserted later would otherwise hide below the mark. A trigger on INSERT marks the day of a
// row stored with a key not above the mark (a restored backup, keys restarted after TRUNCATE) and,
// on SQLite, the day of the row a REPLACE takes the key of (SQLite deletes it without a delete
// trigger). A mark above the highest key means the table was emptied or replaced without
// triggers (TRUNCATE): nothing summarized counts. MSAccess has no triggers: a change there
// outside KVT is not detected (rows added outside are, by their keys); "kvtreport summarize"
// repairs it. A day that is no valid date is never summarized: its rows make it dirty.
//
// Rollups of whole months (db/summary_months.h), for readers over long histories: the hour table
// without the hour (per day), its hour slots without the result code, the domain, account and IP tables per month (sm_Date holds the
// month's first day; the account rollup has the account table's key on direction and domain).
// A month's rollup rows count only while smtp_sum_sealed lists the month: a trigger on
// smtp_sum_hour takes the month out on any change of its days (every writer changes the hour
// rows of the days it writes), and the rows left behind are replaced when it is sealed again.
// MSAccess has no triggers: its months are never sealed.
namespace summary {

constexpr const char* kHourTable = "smtp_sum_hour";
constexpr const char* kDomainTable = "smtp_sum_domain";
constexpr const char* kAccountTable = "smtp_sum_account";
constexpr const char* kIpTable = "smtp_sum_ip";
constexpr const char* kDaysTable = "smtp_sum_days";
constexpr const char* kMarkTable = "smtp_sum_mark";
constexpr const char* kDailyTable = "smtp_sum_daily";           // smtp_sum_hour's columns but sm_Hour
constexpr const char* kDomainMonthTable = "smtp_sum_domain_month";  // smtp_sum_domain's, sm_Date the month
constexpr const char* kIpMonthTable = "smtp_sum_ip_month";          // smtp_sum_ip's, sm_Date the month
constexpr const char* kAccountMonthTable = "smtp_sum_account_month";  // smtp_sum_account's, sm_Date the month
constexpr const char* kSealedTable = "smtp_sum_sealed";             // sm_Date: the first day of a sealed month
// smtp_sum_hour's day, hour, server and session type, the result codes counted in columns
// (sm_OK, sm_Failed, then "sm_" and each of kCountedCodes): one row per hour slot and server, so
// the hour slot of a long history reads about a tenth of the hour rows.
constexpr const char* kHourSlotsTable = "smtp_sum_hour_slots";
// sm_Date: the last day the newest month's rollup rows hold (its days from the first to that
// one). A trigger on smtp_sum_hour drops it when a day of that month up to it is written; a later
// day (the next import) leaves it, so a month being filled is read from its rollup and its few
// newest days.
constexpr const char* kPartialTable = "smtp_sum_partial";
// The result codes the global statistics count in columns of their own.
constexpr const char* kCountedCodes[] = {"ANA", "AV", "DBF", "DNSBL", "SDME", "SCAN", "TARP",
                                         "UNK", "WDNR", "CNC", "CA", "ERROR"};

// Key columns.
constexpr const char* kDate = "sm_Date";                    // lg_Date
constexpr const char* kHour = "sm_Hour";                    // 0-23, the hour of lg_Time (NULL without time)
constexpr const char* kServer = "sm_Server";                // lg_Server
constexpr const char* kClientSession = "sm_ClientSession";  // lg_ClientSession
constexpr const char* kError = "sm_Error";                  // lg_Error
constexpr const char* kDirection = "sm_Direction";          // 'S' sender (lg_From...), 'R' recipient (lg_To...)
constexpr const char* kDomain = "sm_Domain";                // lg_FromDomain / lg_ToDomain
constexpr const char* kAccount = "sm_Account";              // lg_FromAccount / lg_ToAccount
constexpr const char* kIP = "sm_IP";                        // lg_FromIP

// Values.
constexpr const char* kCount = "sm_Count";                  // COUNT(*)
constexpr const char* kSize = "sm_Size";                    // SUM(lg_Size)
constexpr const char* kDuration = "sm_Duration";            // SUM(lg_Duration)
constexpr const char* kDurationCount = "sm_DurationCount";  // COUNT(lg_Duration) (hour table)
constexpr const char* kMinDuration = "sm_MinDuration";      // MIN(lg_Duration) (hour table)
constexpr const char* kMaxDuration = "sm_MaxDuration";      // MAX(lg_Duration) (hour table)

constexpr const char* kState = "sm_State";  // smtp_sum_days
constexpr const char* kClean = "clean";
constexpr const char* kDirty = "dirty";
constexpr const char* kLastAI = "sm_LastAI";  // smtp_sum_mark

constexpr const char* kSender = "S";
constexpr const char* kRecipient = "R";

}  // namespace summary

// The columns of a summary or rollup table in their order, comma-separated ("" for another name):
// the key columns, then sm_Count, sm_Size, sm_Duration and, on the hour and daily tables, the
// duration count, minimum and maximum.
std::string SummaryColumnNames(const char* table);
// The tables in the order above, with their indexes (and the trigger that unseals months), each
// "IF NOT EXISTS" where the dialect has it.
QStringList CreateSummaryTablesStatements(TSQLSyntax syntax);
// The month rollups alone, for summary tables made before them: "IF NOT EXISTS" where the dialect
// has it, elsewhere an existing table or trigger makes its statement fail.
QStringList CreateMonthRollupStatements(TSQLSyntax syntax);
// Drops the day tables' reader keys that earlier versions made (on SQLite "IF EXISTS"; elsewhere
// a missing index makes its statement fail).
QStringList DropRetiredSummaryIndexStatements(TSQLSyntax syntax);
// The triggers on smtp that mark days changed outside KVT (none on MSAccess).
QStringList CreateSummaryTriggersStatements(TSQLSyntax syntax);
QStringList DropSummaryTriggersStatements(TSQLSyntax syntax);
// Their names, in the order of CreateSummaryTriggersStatements.
QStringList SummaryTriggerNames(TSQLSyntax syntax);
// Every summary and rollup table, in the order of CreateSummaryTablesStatements.
QStringList SummaryTableNames();
// The tables ("IF EXISTS" where the dialect has it); the triggers go with the smtp table.
QStringList DropSummaryTablesStatements(TSQLSyntax syntax);
// Tables, triggers and the mark at 0: the summaries of a new, empty smtp table.
QStringList CreateSummariesOfNewTableStatements(TSQLSyntax syntax);
// Every summary row and day state gone, and the mark at 0: the summaries of an empty smtp table.
QStringList EmptySummariesStatements(TSQLSyntax syntax);

// Rebuilds the summaries of the days first to last (either open: every day) from the smtp rows:
// DELETE of the range, then INSERT ... SELECT ... GROUP BY into each table, and the days with rows
// 'clean'. Leaves the mark alone: RebuildMarkStatements sets it.
// SQLite first copies the range's rows (the columns summarized) into the temporary table
// smtp_sum_rows and groups that four times: one pass through the wide smtp rows instead of four.
QStringList RebuildSummaryStatements(TSQLSyntax syntax, std::optional<TDay> first, std::optional<TDay> last);
// The same, grouping the rows of source (a table with smtp's column names).
QStringList RebuildSummaryStatements(TSQLSyntax syntax, std::optional<TDay> first, std::optional<TDay> last,
                                     const QString& source);
// Sets the mark to the highest smtp key (0 without rows), creating its row when missing.
QStringList RebuildMarkStatements(TSQLSyntax syntax);

// SELECT of sm_LastAI: no row = never summarized.
QString SummaryMarkSql();
// The mark row at 0 unless there is one (safe when several writers create the tables at once).
QString FirstMarkStatement(TSQLSyntax syntax);
// A reader's check in one row: sm_LastAI, the highest smtp key (NULL without rows) and how many of
// the summary tables (and, on SQLite, of the triggers on smtp) exist; SummaryCheckObjectCount
// when all do. No row: never summarized.
QString SummaryCheckSql(TSQLSyntax syntax);
int SummaryCheckObjectCount(TSQLSyntax syntax);
// SELECT of the days from first to last (either open) the summaries do not hold exactly: days
// with a row above the mark and dirty days. Only meaningful when the mark row exists. Column 0 is
// the day, as the dialect returns dates.
QString UnsummarizedDaysSql(TSQLSyntax syntax, qint64 lastAI, std::optional<TDay> first, std::optional<TDay> last);

// The hour of lg_Time in the dialect (NULL without a time).
QString HourOfTimeSql(TSQLSyntax syntax, const QString& timeColumn);

}  // namespace kvt
