/*
 * Builds the SQL text, per dialect, that creates, indexes, fills, empties and drops the SMTP
 * summary tables and the triggers that keep them honest; nothing here runs a statement. Column
 * definitions are held per dialect in TColumn, grouped into TSummaryTable descriptors, and the
 * public builders walk kTables and then kRollupTables in the same order, so the create, drop,
 * empty and name lists line up. Triggers on smtp mark changed days dirty in smtp_sum_days and
 * lower the mark, while triggers on smtp_sum_hour unseal months. A rebuild deletes a day range and
 * aggregates it again from smtp (on SQLite from a temporary copy), derives the domain table from
 * the account table and finally records the rebuilt days as clean.
 */
#include "db/summary_tables.h"

#include <cstring>
#include <iterator>
#include <span>
#include <string>

#include "core/value_encoders.h"
#include "db/sql_dialect.h"

namespace kvt {

namespace {

// One column: its definition per dialect, indexed by TSQLSyntax (MySQL, MSAccess, MSSQLServer,
// SQLite). Key columns repeat the definitions of the smtp columns they hold.
struct TColumn {
  // Written as it stands into CREATE TABLE and into the list that SummaryColumnNames returns.
  const char* name;
  // CreateTableText reads this array with the TSQLSyntax value as the index, so the order of the
  // four entries must follow the enum; a syntax value outside 0 to 3 has no entry here.
  const char* definition[4];
};

// Only the MSAccess definition allows a NULL day; everywhere else a summary row always carries the
// day that writers delete and readers select by.
const TColumn kDateColumn = {"sm_Date", {"date NOT NULL", "date", "datetime NOT NULL", "TEXT NOT NULL"}};
// Nullable: HourOfTimeSql yields NULL for a row without a time, and such rows are grouped under a
// NULL hour instead of being lost.
const TColumn kHourColumn = {"sm_Hour", {"tinyint default NULL", "int", "integer default NULL", "INTEGER default NULL"}};
const TColumn kServerColumn = {
    "sm_Server", {"char(4) default 'main'", "varchar(4)", "char(4) default 'main'", "TEXT default 'main'"}};
const TColumn kClientSessionColumn = {
    "sm_ClientSession", {"enum('N','Y') default 'N'", "varchar(1)", "varchar(1) default 'N'", "TEXT default 'N'"}};
// Only MySQL restricts the codes through an enum; the other dialects accept any text of the
// column's width, and the default 'OK' applies to all four.
const TColumn kErrorColumn = {"sm_Error",
                              {"enum('OK','TARP','ANA','UNK','SDME','SCAN','AV','DNSBL','DBF','WDNR','CA',"
                               "'ERROR','AS','CNC') NOT NULL default 'OK'",
                               "varchar(10)", "varchar(10) NOT NULL default 'OK'", "TEXT NOT NULL default 'OK'"}};
// Holds the direction literal (summary::kSender or summary::kRecipient) that InsertAccounts
// writes; it is never NULL.
const TColumn kDirectionColumn = {"sm_Direction", {"char(1) NOT NULL", "varchar(1)", "varchar(1) NOT NULL", "TEXT NOT NULL"}};
const TColumn kDomainColumn = {
    "sm_Domain", {"varchar(100) default NULL", "varchar(100)", "varchar(100) default NULL", "TEXT default NULL"}};
const TColumn kAccountColumn = {
    "sm_Account", {"varchar(100) default NULL", "varchar(100)", "varchar(100) default NULL", "TEXT default NULL"}};
// Filled from lg_FromIP by the IP pass of the rebuild.
const TColumn kIpColumn = {"sm_IP",
                           {"varchar(25) default NULL", "varchar(25)", "varchar(25) default NULL", "TEXT default NULL"}};
// Jet has no 64-bit integer; a double holds every sum exactly.
const TColumn kCountColumn = {
    "sm_Count", {"bigint NOT NULL default '0'", "double", "bigint NOT NULL default '0'", "INTEGER NOT NULL default '0'"}};
const TColumn kSizeColumn = {
    "sm_Size", {"bigint NOT NULL default '0'", "double", "bigint NOT NULL default '0'", "INTEGER NOT NULL default '0'"}};
// A nullable sum: SUM over rows whose durations are all NULL stays NULL, and sm_DurationCount
// counts only the rows that had a duration, so an average can be taken over timed rows alone.
const TColumn kDurationColumn = {
    "sm_Duration", {"bigint default NULL", "double", "bigint default NULL", "INTEGER default NULL"}};
const TColumn kDurationCountColumn = {
    "sm_DurationCount",
    {"bigint NOT NULL default '0'", "double", "bigint NOT NULL default '0'", "INTEGER NOT NULL default '0'"}};
// Holds a single row's duration from MIN or MAX, not a sum, which is why a plain int is enough
// here.
const TColumn kMinDurationColumn = {
    "sm_MinDuration", {"int(11) default NULL", "int", "integer default NULL", "INTEGER default NULL"}};
const TColumn kMaxDurationColumn = {
    "sm_MaxDuration", {"int(11) default NULL", "int", "integer default NULL", "INTEGER default NULL"}};
// The two states written in this file are 'dirty' and 'clean', and varchar(5) fits both. The
// default 'dirty' means a day inserted without a state is never taken as summarized.
const TColumn kStateColumn = {
    "sm_State", {"varchar(5) NOT NULL default 'dirty'", "varchar(5)", "varchar(5) NOT NULL default 'dirty'",
                 "TEXT NOT NULL default 'dirty'"}};
// The mark, which is the highest smtp key the summaries account for; it is unsigned on MySQL and
// defaults to 0.
const TColumn kLastAIColumn = {
    "sm_LastAI", {"int(11) unsigned NOT NULL default '0'", "int", "integer NOT NULL default '0'",
                  "INTEGER NOT NULL default '0'"}};

// Describes one summary table. From it CreateTableText, IndexTexts and SummaryColumnNames derive
// their text, so a column or index added here reaches every dialect at once.
struct TSummaryTable {
  const char* name;
  // Of the day: writers replace whole days and readers select day ranges (MySQL: a KEY inside
  // CREATE TABLE). A key over every key column would cost each row written another index entry.
  const char* indexName;
  // This order is both the column order of CREATE TABLE and the order of the names in
  // SummaryColumnNames.
  std::span<const TColumn* const> columns;
  // The day becomes the primary key on every dialect except MSAccess, where IndexTexts adds a
  // unique index named PRIMARYKEY. It also stops the plain date index from being made.
  bool uniqueDate;  // smtp_sum_days: the day is the primary key
  // A reader's own key (not on MSAccess: Jet's key size): the user statistics seek one direction
  // and domain in the account rollup.
  const char* keyIndexName = nullptr;
  // Read only when keyIndexName is set.
  const char* keyIndexColumns = nullptr;
};

// Matches the GROUP BY of the hour insert in RebuildSummaryStatements: day, hour, server, client
// session and error, followed by the aggregates.
const TColumn* const kHourColumns[] = {&kDateColumn,  &kHourColumn,          &kServerColumn,
                                       &kClientSessionColumn, &kErrorColumn, &kCountColumn,
                                       &kSizeColumn,  &kDurationColumn,      &kDurationCountColumn,
                                       &kMinDurationColumn, &kMaxDurationColumn};
// Also used for the domain month rollup, so the day and month tables share a single layout.
const TColumn* const kDomainColumns[] = {&kDateColumn,  &kDirectionColumn, &kDomainColumn,
                                         &kServerColumn, &kClientSessionColumn, &kErrorColumn,
                                         &kCountColumn, &kSizeColumn,      &kDurationColumn};
// Also used for the account month rollup; the domain column sits before the account column, as in
// InsertAccounts.
const TColumn* const kAccountColumns[] = {&kDateColumn,   &kDirectionColumn,     &kDomainColumn,
                                          &kAccountColumn, &kServerColumn,        &kClientSessionColumn,
                                          &kErrorColumn,   &kCountColumn,         &kSizeColumn,
                                          &kDurationColumn};
const TColumn* const kIpColumns[] = {&kDateColumn,  &kIpColumn,   &kServerColumn,  &kClientSessionColumn,
                                     &kErrorColumn, &kCountColumn, &kSizeColumn, &kDurationColumn};
// One row per day with its state; the day is unique through uniqueDate.
const TColumn* const kDaysColumns[] = {&kDateColumn, &kStateColumn};
// Meant to hold a single row: FirstMarkStatement inserts only into an empty table, and
// RebuildMarkStatements deletes before it inserts.
const TColumn* const kMarkColumns[] = {&kLastAIColumn};

// The month rollups: the hour table without the hour, the domain and IP tables per month.
const TColumn* const kDailyColumns[] = {&kDateColumn,          &kServerColumn,     &kClientSessionColumn,
                                        &kErrorColumn,         &kCountColumn,      &kSizeColumn,
                                        &kDurationColumn,      &kDurationCountColumn, &kMinDurationColumn,
                                        &kMaxDurationColumn};
// Shared by the sealed and the partial tables, which both record nothing but a day.
const TColumn* const kSealedColumns[] = {&kDateColumn};

// The hour slots' rollup: the result codes counted in columns of their own (sm_Count's type).
#define KVT_COUNT_COLUMN(name) \
  { name, {"bigint NOT NULL default '0'", "double", "bigint NOT NULL default '0'", "INTEGER NOT NULL default '0'"} }
// Declared with the same definitions as sm_Count, so on MSAccess these counts are doubles as well.
const TColumn kSlotCountColumns[] = {
    KVT_COUNT_COLUMN("sm_OK"),   KVT_COUNT_COLUMN("sm_Failed"), KVT_COUNT_COLUMN("sm_ANA"),  KVT_COUNT_COLUMN("sm_AV"),
    KVT_COUNT_COLUMN("sm_DBF"),  KVT_COUNT_COLUMN("sm_DNSBL"),  KVT_COUNT_COLUMN("sm_SDME"), KVT_COUNT_COLUMN("sm_SCAN"),
    KVT_COUNT_COLUMN("sm_TARP"), KVT_COUNT_COLUMN("sm_UNK"),    KVT_COUNT_COLUMN("sm_WDNR"), KVT_COUNT_COLUMN("sm_CNC"),
    KVT_COUNT_COLUMN("sm_CA"),   KVT_COUNT_COLUMN("sm_ERROR")};
#undef KVT_COUNT_COLUMN
// Two columns beyond one per counted code; adding a code to summary::kCountedCodes without its
// column here stops the build.
static_assert(std::size(kSlotCountColumns) == 2 + std::size(summary::kCountedCodes));
// Has no error or duration columns, since the per-code counts take the place of grouping by error.
const TColumn* const kHourSlotsColumns[] = {
    &kDateColumn,          &kHourColumn,          &kServerColumn,        &kClientSessionColumn, &kCountColumn,
    &kSizeColumn,          &kSlotCountColumns[0], &kSlotCountColumns[1], &kSlotCountColumns[2], &kSlotCountColumns[3],
    &kSlotCountColumns[4], &kSlotCountColumns[5], &kSlotCountColumns[6], &kSlotCountColumns[7], &kSlotCountColumns[8],
    &kSlotCountColumns[9], &kSlotCountColumns[10], &kSlotCountColumns[11], &kSlotCountColumns[12],
    &kSlotCountColumns[13]};

// The mark table has no indexName, so IndexTexts makes nothing for it, and the emptying and
// rebuilding builders skip it by its name.
const TSummaryTable kTables[] = {
    {summary::kHourTable, "idxSmtpSumHour", kHourColumns, false},
    {summary::kDomainTable, "idxSmtpSumDomain", kDomainColumns, false},
    {summary::kAccountTable, "idxSmtpSumAccount", kAccountColumns, false},
    {summary::kIpTable, "idxSmtpSumIP", kIpColumns, false},
    {summary::kDaysTable, "idxSmtpSumDays", kDaysColumns, true},
    {summary::kMarkTable, nullptr, kMarkColumns, false},
};

// Only the account month rollup has a second key. Sealed and partial are keyed by the day, so each
// month day appears at most once.
const TSummaryTable kRollupTables[] = {
    {summary::kDailyTable, "idxSmtpSumDaily", kDailyColumns, false},
    {summary::kHourSlotsTable, "idxSmtpSumHourSlots", kHourSlotsColumns, false},
    {summary::kDomainMonthTable, "idxSmtpSumDomainMonth", kDomainColumns, false},
    {summary::kIpMonthTable, "idxSmtpSumIPMonth", kIpColumns, false},
    {summary::kAccountMonthTable, "idxSmtpSumAccountMonth", kAccountColumns, false, "idxSmtpSumAccountMonthDomain",
     "sm_Direction,sm_Domain,sm_Date"},
    {summary::kSealedTable, "idxSmtpSumSealed", kSealedColumns, true},
    {summary::kPartialTable, "idxSmtpSumPartial", kSealedColumns, true},
};

// Every name and definition in this file is an ASCII literal, so Latin1 conversion keeps it
// unchanged.
QString Latin1(const char* text) { return QString::fromLatin1(text); }

// For the MySQL days table, for example, this gives "CREATE TABLE IF NOT EXISTS <name> (sm_Date
// date NOT NULL,sm_State varchar(5) NOT NULL default 'dirty',PRIMARY KEY (sm_Date))".
QString CreateTableText(TSQLSyntax syntax, const TSummaryTable& table, bool ifNotExists = false) {
  QStringList parts;
  for (const TColumn* column : table.columns)
    parts << Latin1(column->name) + QLatin1Char(' ') + Latin1(column->definition[syntax]);
  // On MSAccess the uniqueness comes from the PRIMARYKEY index that IndexTexts makes after the
  // table.
  if (table.uniqueDate && syntax != ssMSAccess) parts << QStringLiteral("PRIMARY KEY (sm_Date)");
  // MySQL gets its date index inside CREATE TABLE; the other dialects get a separate CREATE INDEX
  // from IndexTexts.
  if (syntax == ssMySQL && table.indexName && !table.uniqueDate)
    parts << QStringLiteral("KEY %1 (sm_Date)").arg(Latin1(table.indexName));
  if (syntax == ssMySQL && table.keyIndexName)
    parts << QStringLiteral("KEY %1 (%2)").arg(Latin1(table.keyIndexName), Latin1(table.keyIndexColumns));
  // Only SQLite and MySQL accept IF NOT EXISTS here. On MSSQL and MSAccess a second creation
  // fails, and TSummaryStore::runCreating counts an "already exists" error as success.
  const QString create = ifNotExists && (syntax == ssSQLite || syntax == ssMySQL)
                             ? QStringLiteral("CREATE TABLE IF NOT EXISTS ")
                             : QStringLiteral("CREATE TABLE ");
  return create + QStringLiteral("%1 (%2)").arg(Latin1(table.name), parts.join(QLatin1Char(',')));
}

// An empty string stands for "no statement" and is filtered out by KeyIndexTexts.
QString KeyIndexText(TSQLSyntax syntax, const TSummaryTable& table, bool ifNotExists) {
  if (syntax == ssMSAccess || !table.keyIndexName) return {};
  return QStringLiteral("CREATE INDEX %1%2 ON %3(%4)")
      .arg(ifNotExists ? QStringLiteral("IF NOT EXISTS ") : QString(), Latin1(table.keyIndexName), Latin1(table.name),
           Latin1(table.keyIndexColumns));
}

QStringList KeyIndexTexts(TSQLSyntax syntax, const TSummaryTable& table, bool ifNotExists = false) {
  // MySQL already holds this key inside CREATE TABLE, so a separate statement would try to create
  // it twice.
  if (syntax == ssMySQL) return {};  // inside CREATE TABLE
  // IF NOT EXISTS is passed on only for SQLite, because this CREATE INDEX form is not accepted
  // elsewhere.
  const QString text = KeyIndexText(syntax, table, ifNotExists && syntax == ssSQLite);
  return text.isEmpty() ? QStringList{} : QStringList{text};
}

QStringList IndexTexts(TSQLSyntax syntax, const TSummaryTable& table, bool ifNotExists = false) {
  // No statements for MySQL, whose indexes are made with the table, or for a table without a date
  // index such as the mark.
  if (syntax == ssMySQL || !table.indexName) return {};
  // A table keyed by its day needs no further index except on MSAccess, which got no PRIMARY KEY
  // clause.
  if (table.uniqueDate) {
    if (syntax != ssMSAccess) return {};
    return {QStringLiteral("CREATE UNIQUE INDEX PRIMARYKEY ON %1(sm_Date ASC)").arg(Latin1(table.name))};
  }
  const QString create = ifNotExists && syntax == ssSQLite ? QStringLiteral("CREATE INDEX IF NOT EXISTS ")
                                                           : QStringLiteral("CREATE INDEX ");
  // The key index follows the date index in the list, and both come after the table's CREATE TABLE
  // in the callers' lists, so each one runs on a table that already exists.
  return QStringList{create + QStringLiteral("%1 ON %2(sm_Date)").arg(Latin1(table.indexName), Latin1(table.name))} +
         KeyIndexTexts(syntax, table, ifNotExists);
}

// Any change of a day's hour rows takes its month out of the sealed ones: every writer of a day
// writes its hour rows, so no writer needs to know about the months.
QStringList UnsealTriggerTexts(TSQLSyntax syntax, bool ifNotExists) {
  // A change on, say, the 17th of a month deletes that month's sealed row (keyed by the month's
  // first day) and every partial row from the 17th to the end of the month. Partial rows earlier
  // in the month still hold.
  switch (syntax) {
    case ssSQLite: {
      const QString create =
          ifNotExists ? QStringLiteral("CREATE TRIGGER IF NOT EXISTS ") : QStringLiteral("CREATE TRIGGER ");
      // date(day,'start of month') yields the first day of the month, which is the key of a sealed
      // month.
      const QString unseal =
          QStringLiteral("DELETE FROM smtp_sum_sealed WHERE sm_Date=date(%1.sm_Date,'start of month'); ");
      // A month sealed up to a day: only a day of it up to that one counts.
      const QString unsealPart = QStringLiteral(
          "DELETE FROM smtp_sum_partial WHERE sm_Date>=%1.sm_Date AND sm_Date<date(%1.sm_Date,'start of month','+1 "
          "month'); ");
      // Update triggers unseal for both OLD and NEW, since an update can move a row from one month
      // to another. With ifNotExists, a second run on SQLite leaves the existing triggers as they
      // are.
      return {create + QStringLiteral("smtp_sum_hour_inserted AFTER INSERT ON smtp_sum_hour BEGIN ") +
                  unseal.arg(QStringLiteral("NEW")) + QStringLiteral("END"),
              create + QStringLiteral("smtp_sum_hour_part_inserted AFTER INSERT ON smtp_sum_hour BEGIN ") +
                  unsealPart.arg(QStringLiteral("NEW")) + QStringLiteral("END"),
              create + QStringLiteral("smtp_sum_hour_part_updated AFTER UPDATE ON smtp_sum_hour BEGIN ") +
                  unsealPart.arg(QStringLiteral("OLD")) + unsealPart.arg(QStringLiteral("NEW")) + QStringLiteral("END"),
              create + QStringLiteral("smtp_sum_hour_part_deleted AFTER DELETE ON smtp_sum_hour BEGIN ") +
                  unsealPart.arg(QStringLiteral("OLD")) + QStringLiteral("END"),
              create + QStringLiteral("smtp_sum_hour_updated AFTER UPDATE ON smtp_sum_hour BEGIN ") +
                  unseal.arg(QStringLiteral("OLD")) + unseal.arg(QStringLiteral("NEW")) + QStringLiteral("END"),
              create + QStringLiteral("smtp_sum_hour_deleted AFTER DELETE ON smtp_sum_hour BEGIN ") +
                  unseal.arg(QStringLiteral("OLD")) + QStringLiteral("END")};
    }
    case ssMySQL: {
      // Subtracting DAYOFMONTH-1 days gives the month's first day: on the 17th that is 16 days
      // back.
      const QString unseal =
          QStringLiteral("DELETE FROM smtp_sum_sealed WHERE sm_Date=%1.sm_Date-INTERVAL DAYOFMONTH(%1.sm_Date)-1 DAY");
      const QString unsealPart = QStringLiteral(
          "DELETE FROM smtp_sum_partial WHERE sm_Date>=%1.sm_Date AND sm_Date<%1.sm_Date-INTERVAL "
          "DAYOFMONTH(%1.sm_Date)-1 DAY+INTERVAL 1 MONTH");
      // One-statement triggers need no BEGIN; the update triggers run two deletes and so are
      // wrapped in BEGIN ... END. MySQL has no IF NOT EXISTS in this form, so a repeat fails with
      // "already exists".
      return {QStringLiteral("CREATE TRIGGER smtp_sum_hour_inserted AFTER INSERT ON smtp_sum_hour FOR EACH ROW ") +
                  unseal.arg(QStringLiteral("NEW")),
              QStringLiteral("CREATE TRIGGER smtp_sum_hour_part_inserted AFTER INSERT ON smtp_sum_hour FOR EACH ROW ") +
                  unsealPart.arg(QStringLiteral("NEW")),
              QStringLiteral(
                  "CREATE TRIGGER smtp_sum_hour_part_updated AFTER UPDATE ON smtp_sum_hour FOR EACH ROW BEGIN ") +
                  unsealPart.arg(QStringLiteral("OLD")) + QStringLiteral("; ") + unsealPart.arg(QStringLiteral("NEW")) +
                  QStringLiteral("; END"),
              QStringLiteral("CREATE TRIGGER smtp_sum_hour_part_deleted AFTER DELETE ON smtp_sum_hour FOR EACH ROW ") +
                  unsealPart.arg(QStringLiteral("OLD")),
              QStringLiteral("CREATE TRIGGER smtp_sum_hour_updated AFTER UPDATE ON smtp_sum_hour FOR EACH ROW BEGIN ") +
                  unseal.arg(QStringLiteral("OLD")) + QStringLiteral("; ") + unseal.arg(QStringLiteral("NEW")) +
                  QStringLiteral("; END"),
              QStringLiteral("CREATE TRIGGER smtp_sum_hour_deleted AFTER DELETE ON smtp_sum_hour FOR EACH ROW ") +
                  unseal.arg(QStringLiteral("OLD"))};
    }
    // Statement-level triggers read the inserted and deleted tables, so one trigger covers all
    // three events. DATEADD(day,1-DAY(d),d) gives the month's first day.
    case ssMSSQLServer:
      return {QStringLiteral(
          "CREATE TRIGGER smtp_sum_hour_changed ON smtp_sum_hour AFTER INSERT,UPDATE,DELETE AS BEGIN SET NOCOUNT ON; "
          "DELETE FROM smtp_sum_sealed WHERE sm_Date IN (SELECT DATEADD(day,1-DAY(sm_Date),sm_Date) FROM inserted "
          "UNION SELECT DATEADD(day,1-DAY(sm_Date),sm_Date) FROM deleted); END"),
              QStringLiteral(
                  "CREATE TRIGGER smtp_sum_hour_part_changed ON smtp_sum_hour AFTER INSERT,UPDATE,DELETE AS BEGIN SET "
                  "NOCOUNT ON; DELETE FROM smtp_sum_partial WHERE EXISTS (SELECT 1 FROM (SELECT sm_Date FROM inserted "
                  "UNION SELECT sm_Date FROM deleted) c WHERE smtp_sum_partial.sm_Date>=c.sm_Date AND "
                  "smtp_sum_partial.sm_Date<DATEADD(month,1,DATEADD(day,1-DAY(c.sm_Date),c.sm_Date))); END")};
    default:
      // MSAccess and any other dialect get no unsealing triggers.
      return {};
  }
}

QString DeleteFrom(TSQLSyntax syntax, const char* table) {
  // Jet expects "DELETE *"; the rest take plain DELETE FROM.
  return (syntax == ssMSAccess ? QStringLiteral("DELETE * FROM ") : QStringLiteral("DELETE FROM ")) + Latin1(table);
}

QString DayLiteral(TDay day, TSQLSyntax syntax) { return QString::fromStdString(DateLiteral(day, syntax)); }

// "<column>>=first AND <column><=last", either side left out when open; "1=1" when both are.
QString RangeCondition(TSQLSyntax syntax, const QString& column, std::optional<TDay> first, std::optional<TDay> last) {
  QStringList parts;
  if (first) parts << column + QStringLiteral(">=") + DayLiteral(*first, syntax);
  if (last) parts << column + QStringLiteral("<=") + DayLiteral(*last, syntax);
  if (parts.isEmpty()) return QStringLiteral("1=1");
  return parts.join(QStringLiteral(" AND "));
}

// The smtp rows of the range: never those without a date.
QString RawCondition(TSQLSyntax syntax, std::optional<TDay> first, std::optional<TDay> last) {
  // With both bounds open the result must still exclude NULL days. Any bound already excludes
  // them, because a comparison with NULL is never true.
  if (!first && !last) return QStringLiteral("lg_Date IS NOT NULL");
  return RangeCondition(syntax, QStringLiteral("lg_Date"), first, last);
}

QString ZeroWhenNull(TSQLSyntax syntax, const QString& value) {
  // Jet has no COALESCE, so IIF gives the same result there.
  if (syntax == ssMSAccess) return QStringLiteral("IIF(%1 IS NULL,0,%1)").arg(value);
  return QStringLiteral("COALESCE(%1,0)").arg(value);
}

// The placeholders are filled by number: %1 direction, %2 domain column, %3 account column, %4
// condition, %5 source. The source therefore lands after FROM even though its number comes last.
QString InsertAccounts(const QString& source, const QString& where, const char* direction, const char* domain,
                       const char* account) {
  return QStringLiteral(
             "INSERT INTO smtp_sum_account(sm_Date,sm_Direction,sm_Domain,sm_Account,sm_Server,sm_ClientSession,"
             "sm_Error,sm_Count,sm_Size,sm_Duration) SELECT lg_Date,'%1',%2,%3,lg_Server,lg_ClientSession,"
             "lg_Error,COUNT(*),SUM(lg_Size),SUM(lg_Duration) FROM %5 WHERE %4 GROUP BY lg_Date,%2,%3,"
             "lg_Server,lg_ClientSession,lg_Error")
      .arg(Latin1(direction), Latin1(domain), Latin1(account), where, source);
}

}  // namespace

// Each dialect extracts the hour from lg_Time in its own way.
QString HourOfTimeSql(TSQLSyntax syntax, const QString& timeColumn) {
  switch (syntax) {
    case ssMySQL:
      return QStringLiteral("HOUR(%1)").arg(timeColumn);
    case ssMSAccess:
      return QStringLiteral("Hour(%1)").arg(timeColumn);
    case ssMSSQLServer:
      return QStringLiteral("DATEPART(hour,%1)").arg(timeColumn);
    default:
      // SQLite keeps the time as text: for '09:15:00', substr gives '09' and the CAST gives 9.
      return QStringLiteral("CAST(substr(%1,1,2) AS INTEGER)").arg(timeColumn);
  }
}

// Looks a table up by string comparison in both arrays. For the days table it returns
// "sm_Date,sm_State"; for an unknown name it returns an empty string.
std::string SummaryColumnNames(const char* table) {
  for (const std::span<const TSummaryTable> tables :
       {std::span<const TSummaryTable>(kTables), std::span<const TSummaryTable>(kRollupTables)})
    for (const TSummaryTable& candidate : tables) {
      if (std::strcmp(candidate.name, table) != 0) continue;
      std::string names;
      for (const TColumn* column : candidate.columns) names += (names.empty() ? "" : ",") + std::string(column->name);
      return names;
    }
  return {};
}

// Each table is followed by its indexes, day tables first and rollups second, and the unsealing
// triggers come last because they refer to smtp_sum_hour, smtp_sum_sealed and smtp_sum_partial.
QStringList CreateSummaryTablesStatements(TSQLSyntax syntax) {
  if (!HasStatements(syntax)) return {};
  QStringList statements;
  for (const TSummaryTable& table : kTables)
    statements << CreateTableText(syntax, table, true) << IndexTexts(syntax, table, true);
  for (const TSummaryTable& table : kRollupTables)
    statements << CreateTableText(syntax, table, true) << IndexTexts(syntax, table, true);
  return statements + UnsealTriggerTexts(syntax, true);
}

// Creates only the rollup tables and the unsealing triggers, which refer to smtp_sum_hour from the
// day tables.
QStringList CreateMonthRollupStatements(TSQLSyntax syntax) {
  if (!HasStatements(syntax)) return {};
  QStringList statements;
  for (const TSummaryTable& table : kRollupTables)
    statements << CreateTableText(syntax, table, true) << IndexTexts(syntax, table, true);
  return statements + UnsealTriggerTexts(syntax, true);
}

// Makes one drop per retired index. Only SQLite has IF EXISTS here; on MySQL and MSSQL a repeat
// fails, and TSummaryStore::EnsureTables ignores that failure.
QStringList DropRetiredSummaryIndexStatements(TSQLSyntax syntax) {
  // The account table's (direction, domain, day) key and the IP table's covering key: the month
  // rollups answer the readers over long histories now, and each cost an import a third more.
  const std::pair<const char*, const char*> retired[] = {{"smtp_sum_account", "idxSmtpSumAccountDomain"},
                                                         {"smtp_sum_ip", "idxSmtpSumIPKey"}};
  QStringList statements;
  for (const auto& [table, index] : retired) {
    switch (syntax) {
      case ssSQLite: statements << QStringLiteral("DROP INDEX IF EXISTS %1").arg(Latin1(index)); break;
      case ssMySQL: statements << QStringLiteral("ALTER TABLE %1 DROP INDEX %2").arg(Latin1(table), Latin1(index)); break;
      case ssMSSQLServer: statements << QStringLiteral("DROP INDEX %1 ON %2").arg(Latin1(index), Latin1(table)); break;
      default: break;  // MSAccess never had them
    }
  }
  return statements;
}

// The order of this list must match SummaryTriggerNames and DropSummaryTriggersStatements, because
// TSummaryStore::ensureTriggers pairs the three lists by index.
QStringList CreateSummaryTriggersStatements(TSQLSyntax syntax) {
  switch (syntax) {
    case ssSQLite: {
      // An upsert: a clean day becomes dirty, and its WHERE leaves a day that is already dirty
      // unwritten.
      const QString dirtyOnConflict =
          QStringLiteral(" ON CONFLICT(sm_Date) DO UPDATE SET sm_State='dirty' WHERE sm_State<>'dirty'; ");
      // The day of the row holding a key: REPLACE deletes it without a delete trigger (unless
      // recursive_triggers is on, which no other program sets).
      const QString dayOfKey =
          QStringLiteral("INSERT INTO smtp_sum_days(sm_Date,sm_State) SELECT lg_Date,'dirty' FROM smtp WHERE "
                         "lg_AI=NEW.lg_AI AND lg_Date IS NOT NULL") +
          dirtyOnConflict;
      // Example of the deleted trigger: with the mark at 100 and rows up to 100, deleting key 100
      // leaves a highest key of 99 and the mark drops to 99. Deleting key 50 leaves the mark
      // alone, since 50 is not above 99.
      return {
          // Keys above the highest row left are handed out again: the mark goes down to it.
          QStringLiteral(
              "CREATE TRIGGER smtp_sum_deleted AFTER DELETE ON smtp BEGIN "
              "INSERT INTO smtp_sum_days(sm_Date,sm_State) SELECT OLD.lg_Date,'dirty' WHERE OLD.lg_Date IS NOT NULL "
              "ON CONFLICT(sm_Date) DO UPDATE SET sm_State='dirty' WHERE sm_State<>'dirty'; "
              "UPDATE smtp_sum_mark SET sm_LastAI=(SELECT COALESCE(MAX(lg_AI),0) FROM smtp) "
              "WHERE sm_LastAI>=OLD.lg_AI AND OLD.lg_AI>(SELECT COALESCE(MAX(lg_AI),0) FROM smtp); END"),
          QStringLiteral(
              "CREATE TRIGGER smtp_sum_updated AFTER UPDATE ON smtp BEGIN "
              "INSERT INTO smtp_sum_days(sm_Date,sm_State) SELECT OLD.lg_Date,'dirty' WHERE OLD.lg_Date IS NOT NULL "
              "ON CONFLICT(sm_Date) DO UPDATE SET sm_State='dirty' WHERE sm_State<>'dirty'; "
              "INSERT INTO smtp_sum_days(sm_Date,sm_State) SELECT NEW.lg_Date,'dirty' WHERE NEW.lg_Date IS NOT NULL "
              "ON CONFLICT(sm_Date) DO UPDATE SET sm_State='dirty' WHERE sm_State<>'dirty'; END"),
          // A row given its own key (a restored backup, REPLACE): its day when the key is not above
          // the mark, which would have found it, and the day of the row it replaces. KVT's own rows
          // take new keys (-1 here) and cost one comparison.
          QStringLiteral("CREATE TRIGGER smtp_sum_inserting BEFORE INSERT ON smtp WHEN NEW.lg_AI<>-1 BEGIN ") +
              dayOfKey +
              QStringLiteral("INSERT INTO smtp_sum_days(sm_Date,sm_State) SELECT NEW.lg_Date,'dirty' WHERE "
                             "NEW.lg_Date IS NOT NULL AND NEW.lg_AI<=(SELECT MAX(sm_LastAI) FROM smtp_sum_mark)") +
              dirtyOnConflict + QStringLiteral("END"),
          // UPDATE OR REPLACE of a key onto another row's deletes that row without a trigger.
          QStringLiteral("CREATE TRIGGER smtp_sum_rekeyed BEFORE UPDATE OF lg_AI ON smtp WHEN NEW.lg_AI<>OLD.lg_AI "
                         "BEGIN ") +
              dayOfKey + QStringLiteral("END")};
    }
    case ssMySQL:
      // REPLACE fires the delete triggers (a table with delete triggers has its row deleted,
      // never updated in place).
      return {
          // Lowered only, as on the other engines: rows stored outside KVT stay above it.
          QStringLiteral(
              "CREATE TRIGGER smtp_sum_deleted AFTER DELETE ON smtp FOR EACH ROW BEGIN "
              "IF OLD.lg_Date IS NOT NULL THEN INSERT INTO smtp_sum_days(sm_Date,sm_State) "
              "VALUES(OLD.lg_Date,'dirty') ON DUPLICATE KEY UPDATE sm_State='dirty'; END IF; "
              "UPDATE smtp_sum_mark SET sm_LastAI=(SELECT COALESCE(MAX(lg_AI),0) FROM smtp) "
              "WHERE sm_LastAI>=OLD.lg_AI AND OLD.lg_AI>(SELECT COALESCE(MAX(lg_AI),0) FROM smtp); END"),
          QStringLiteral(
              "CREATE TRIGGER smtp_sum_updated AFTER UPDATE ON smtp FOR EACH ROW BEGIN "
              "IF OLD.lg_Date IS NOT NULL THEN INSERT INTO smtp_sum_days(sm_Date,sm_State) "
              "VALUES(OLD.lg_Date,'dirty') ON DUPLICATE KEY UPDATE sm_State='dirty'; END IF; "
              "IF NEW.lg_Date IS NOT NULL THEN INSERT INTO smtp_sum_days(sm_Date,sm_State) "
              "VALUES(NEW.lg_Date,'dirty') ON DUPLICATE KEY UPDATE sm_State='dirty'; END IF; END"),
          // A row stored with a key not above the mark (a restored backup, keys restarted after
          // TRUNCATE): its day. KVT's own rows take keys above it. Such a row with no row above
          // it: the rows above went without the delete trigger (TRUNCATE), which would have
          // lowered the mark, so the mark goes above every key: nothing summarized counts until
          // the next writer starts the summaries afresh.
          QStringLiteral(
              "CREATE TRIGGER smtp_sum_inserted AFTER INSERT ON smtp FOR EACH ROW BEGIN "
              "IF NEW.lg_AI<=(SELECT MAX(sm_LastAI) FROM smtp_sum_mark) THEN "
              "IF NEW.lg_Date IS NOT NULL THEN INSERT INTO smtp_sum_days(sm_Date,sm_State) VALUES(NEW.lg_Date,"
              "'dirty') ON DUPLICATE KEY UPDATE sm_State='dirty'; END IF; "
              "IF NOT EXISTS (SELECT 1 FROM smtp WHERE lg_AI>NEW.lg_AI) THEN UPDATE smtp_sum_mark SET "
              "sm_LastAI=4294967295; END IF; END IF; END")};
    // Statement-level: it first updates days already present, then inserts the missing ones as
    // dirty. The mark is lowered whenever it lies above the highest key left, whichever rows went.
    case ssMSSQLServer:
      return {QStringLiteral(
                  "CREATE TRIGGER smtp_sum_changed ON smtp AFTER DELETE,UPDATE AS BEGIN SET NOCOUNT ON; "
                  "UPDATE smtp_sum_days SET sm_State='dirty' WHERE sm_Date IN (SELECT lg_Date FROM deleted UNION "
                  "SELECT lg_Date FROM inserted); "
                  "INSERT INTO smtp_sum_days(sm_Date,sm_State) SELECT DISTINCT d.lg_Date,'dirty' FROM (SELECT lg_Date "
                  "FROM deleted UNION SELECT lg_Date FROM inserted) d WHERE d.lg_Date IS NOT NULL AND NOT EXISTS "
                  "(SELECT 1 FROM smtp_sum_days s WHERE s.sm_Date=d.lg_Date); "
                  "UPDATE smtp_sum_mark SET sm_LastAI=(SELECT COALESCE(MAX(lg_AI),0) FROM smtp) "
                  "WHERE sm_LastAI>(SELECT COALESCE(MAX(lg_AI),0) FROM smtp); END"),
              QStringLiteral(
                  "CREATE TRIGGER smtp_sum_inserted ON smtp AFTER INSERT AS BEGIN SET NOCOUNT ON; "
                  "UPDATE smtp_sum_days SET sm_State='dirty' WHERE sm_Date IN (SELECT lg_Date FROM inserted WHERE "
                  "lg_AI<=(SELECT MAX(sm_LastAI) FROM smtp_sum_mark)); "
                  "INSERT INTO smtp_sum_days(sm_Date,sm_State) SELECT DISTINCT i.lg_Date,'dirty' FROM inserted i "
                  "WHERE i.lg_Date IS NOT NULL AND i.lg_AI<=(SELECT MAX(sm_LastAI) FROM smtp_sum_mark) AND NOT "
                  "EXISTS (SELECT 1 FROM smtp_sum_days s WHERE s.sm_Date=i.lg_Date); END")};
    default:
      // MSAccess has no triggers, so nothing marks days dirty there.
      return {};
  }
}

// Lower case, as triggersOnSmtp lowers the names it reads, so the two compare directly.
QStringList SummaryTriggerNames(TSQLSyntax syntax) {
  switch (syntax) {
    case ssSQLite:
      return {QStringLiteral("smtp_sum_deleted"), QStringLiteral("smtp_sum_updated"),
              QStringLiteral("smtp_sum_inserting"), QStringLiteral("smtp_sum_rekeyed")};
    case ssMySQL:
      return {QStringLiteral("smtp_sum_deleted"), QStringLiteral("smtp_sum_updated"),
              QStringLiteral("smtp_sum_inserted")};
    case ssMSSQLServer:
      return {QStringLiteral("smtp_sum_changed"), QStringLiteral("smtp_sum_inserted")};
    default:
      return {};
  }
}

// MSSQL's DROP TRIGGER has no IF EXISTS here; a missing trigger makes that statement fail, and
// TSummaryStore::ensureTriggers ignores the failure.
QStringList DropSummaryTriggersStatements(TSQLSyntax syntax) {
  QStringList statements;
  for (const QString& name : SummaryTriggerNames(syntax))
    statements << (syntax == ssMSSQLServer ? QStringLiteral("DROP TRIGGER ") : QStringLiteral("DROP TRIGGER IF EXISTS ")) +
                      name;
  return statements;
}

// Day tables first, then rollups, in declaration order; SummaryCheckSql counts exactly these
// names.
QStringList SummaryTableNames() {
  QStringList names;
  for (const TSummaryTable& table : kTables) names << Latin1(table.name);
  for (const TSummaryTable& table : kRollupTables) names << Latin1(table.name);
  return names;
}

QStringList DropSummaryTablesStatements(TSQLSyntax syntax) {
  if (!HasStatements(syntax)) return {};
  QStringList statements;
  // Jet has no IF EXISTS, so on MSAccess dropping a missing table fails.
  const QString drop = syntax == ssMSAccess ? QStringLiteral("DROP TABLE ") : QStringLiteral("DROP TABLE IF EXISTS ");
  for (const TSummaryTable& table : kTables) statements << drop + Latin1(table.name);
  for (const TSummaryTable& table : kRollupTables) statements << drop + Latin1(table.name);
  return statements;
}

// Tables, then smtp triggers, then a mark of 0, so a new smtp table is counted as fully summarized
// from its first row.
QStringList CreateSummariesOfNewTableStatements(TSQLSyntax syntax) {
  if (!HasStatements(syntax)) return {};
  return CreateSummaryTablesStatements(syntax) + CreateSummaryTriggersStatements(syntax) +
         QStringList{FirstMarkStatement(syntax)};
}

// Empties every summary table except the mark. The mark row is kept and set to 0, so Mark() reads
// 0 rather than none.
QStringList EmptySummariesStatements(TSQLSyntax syntax) {
  if (!HasStatements(syntax)) return {};
  QStringList statements;
  for (const TSummaryTable& table : kTables)
    if (table.name != summary::kMarkTable) statements << DeleteFrom(syntax, table.name);
  for (const TSummaryTable& table : kRollupTables) statements << DeleteFrom(syntax, table.name);
  return statements << QStringLiteral("UPDATE smtp_sum_mark SET sm_LastAI=0");
}

QStringList RebuildSummaryStatements(TSQLSyntax syntax, std::optional<TDay> first, std::optional<TDay> last,
                                     const QString& source) {
  // A range is rebuilt by deleting it from every day table, smtp_sum_days included, and
  // aggregating it again. The order matters: the domain pass reads account rows inserted just
  // before it, and the days pass reads hour rows.
  if (!HasStatements(syntax)) return {};
  // raw selects smtp rows by lg_Date, and summarized selects summary rows by sm_Date, over the
  // same range.
  const QString raw = RawCondition(syntax, first, last);
  const QString summarized = RangeCondition(syntax, QStringLiteral("sm_Date"), first, last);
  QStringList statements;
  for (const TSummaryTable& table : kTables)
    if (table.name != summary::kMarkTable)
      statements << DeleteFrom(syntax, table.name) + QStringLiteral(" WHERE ") + summarized;
  const QString hour = HourOfTimeSql(syntax, QStringLiteral("lg_Time"));
  statements << QStringLiteral(
                    "INSERT INTO smtp_sum_hour(sm_Date,sm_Hour,sm_Server,sm_ClientSession,sm_Error,sm_Count,sm_Size,"
                    "sm_Duration,sm_DurationCount,sm_MinDuration,sm_MaxDuration) SELECT lg_Date,%1,lg_Server,"
                    "lg_ClientSession,lg_Error,COUNT(*),SUM(lg_Size),SUM(lg_Duration),COUNT(lg_Duration),"
                    "MIN(lg_Duration),MAX(lg_Duration) FROM %3 WHERE %2 GROUP BY lg_Date,%1,lg_Server,"
                    "lg_ClientSession,lg_Error")
                    .arg(hour, raw, source);
  // Two passes over the source, sender side then recipient side, so each raw row is counted once
  // under each direction.
  statements << InsertAccounts(source, raw, summary::kSender, "lg_FromDomain", "lg_FromAccount")
             << InsertAccounts(source, raw, summary::kRecipient, "lg_ToDomain", "lg_ToAccount");
  // Every domain group is a union of account groups: no second pass over the raw rows.
  statements << QStringLiteral(
                    "INSERT INTO smtp_sum_domain(sm_Date,sm_Direction,sm_Domain,sm_Server,sm_ClientSession,sm_Error,"
                    "sm_Count,sm_Size,sm_Duration) SELECT sm_Date,sm_Direction,sm_Domain,sm_Server,sm_ClientSession,"
                    "sm_Error,SUM(sm_Count),SUM(sm_Size),SUM(sm_Duration) FROM smtp_sum_account WHERE %1 GROUP BY "
                    "sm_Date,sm_Direction,sm_Domain,sm_Server,sm_ClientSession,sm_Error")
                    .arg(summarized);
  // Reads the raw rows a fourth time, because the IP is not kept in the account groups.
  statements << QStringLiteral(
                    "INSERT INTO smtp_sum_ip(sm_Date,sm_IP,sm_Server,sm_ClientSession,sm_Error,sm_Count,sm_Size,"
                    "sm_Duration) SELECT lg_Date,lg_FromIP,lg_Server,lg_ClientSession,lg_Error,COUNT(*),SUM(lg_Size),"
                    "SUM(lg_Duration) FROM %2 WHERE %1 GROUP BY lg_Date,lg_FromIP,lg_Server,lg_ClientSession,lg_Error")
                    .arg(raw, source);
  // Only days that now have hour rows become clean. A day whose rows are all gone is left with no
  // state row, since its row was deleted above.
  statements << QStringLiteral("INSERT INTO smtp_sum_days(sm_Date,sm_State) SELECT DISTINCT sm_Date,'clean' FROM "
                               "smtp_sum_hour WHERE %1")
                    .arg(summarized);
  return statements;
}

// SQLite only: the rows of the range are copied once into a temporary table, so the four
// aggregating passes read the copy rather than smtp. The DELETE clears rows left from an earlier
// rebuild on the same connection.
QStringList CopyRowsToSummarizeStatements(std::optional<TDay> first, std::optional<TDay> last) {
  return {QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS smtp_sum_rows(lg_Date,lg_Time,lg_Server,lg_ClientSession,"
                         "lg_Error,lg_Size,lg_Duration,lg_FromDomain,lg_FromAccount,lg_ToDomain,lg_ToAccount,lg_FromIP)"),
          QStringLiteral("DELETE FROM smtp_sum_rows"),
          QStringLiteral("INSERT INTO smtp_sum_rows SELECT lg_Date,lg_Time,lg_Server,lg_ClientSession,lg_Error,lg_Size,"
                         "lg_Duration,lg_FromDomain,lg_FromAccount,lg_ToDomain,lg_ToAccount,lg_FromIP FROM smtp WHERE ") +
              RawCondition(ssSQLite, first, last)};
}

QStringList RebuildSummaryStatements(TSQLSyntax syntax, std::optional<TDay> first, std::optional<TDay> last) {
  // Other dialects aggregate straight from smtp.
  if (syntax != ssSQLite) return RebuildSummaryStatements(syntax, first, last, QStringLiteral("smtp"));
  // Copy, rebuild from the copy, then empty the copy, so no rows stay behind in the temporary
  // table between rebuilds.
  return CopyRowsToSummarizeStatements(first, last) +
         RebuildSummaryStatements(syntax, first, last, QStringLiteral("smtp_sum_rows")) +
         QStringList{QStringLiteral("DELETE FROM smtp_sum_rows")};
}

QStringList RebuildMarkStatements(TSQLSyntax syntax) {
  if (!HasStatements(syntax)) return {};
  // With an empty smtp table, MAX is NULL and the mark becomes 0.
  return {DeleteFrom(syntax, summary::kMarkTable),
          QStringLiteral("INSERT INTO smtp_sum_mark(sm_LastAI) SELECT %1 FROM smtp")
              .arg(ZeroWhenNull(syntax, QStringLiteral("MAX(lg_AI)")))};
}

QString SummaryMarkSql() { return QStringLiteral("SELECT sm_LastAI FROM smtp_sum_mark"); }

QString FirstMarkStatement(TSQLSyntax syntax) {
  // MySQL needs FROM DUAL for a SELECT that has a WHERE but no table. The statement adds a row
  // only to an empty mark table, so running it again changes nothing.
  return QStringLiteral("INSERT INTO smtp_sum_mark(sm_LastAI) SELECT 0%1 WHERE NOT EXISTS (SELECT 1 FROM smtp_sum_mark)")
      .arg(syntax == ssMySQL ? QStringLiteral(" FROM DUAL") : QString());
}

QString SummaryCheckSql(TSQLSyntax syntax) {
  // Returns the mark, the highest smtp key and the number of summary objects present, for
  // comparison with SummaryCheckObjectCount.
  QStringList names = SummaryTableNames();
  QString present;
  if (syntax == ssSQLite) {
    names += SummaryTriggerNames(syntax);
    present = QStringLiteral("(SELECT COUNT(*) FROM sqlite_master WHERE type IN ('table','trigger') AND name IN ('%1'))");
  } else if (syntax == ssMySQL) {
    present = QStringLiteral(
        "(SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA=DATABASE() AND TABLE_NAME IN ('%1'))");
  } else {
    // Dialects whose catalogue is not queried here get the expected count as a literal, so the
    // object check always matches for them.
    return QStringLiteral("SELECT sm_LastAI,(SELECT MAX(lg_AI) FROM smtp),%1 FROM smtp_sum_mark").arg(names.size());
  }
  return QStringLiteral("SELECT sm_LastAI,(SELECT MAX(lg_AI) FROM smtp),%1 FROM smtp_sum_mark")
      .arg(present.arg(names.join(QStringLiteral("','"))));
}

// SQLite counts its smtp triggers too, matching the names that SummaryCheckSql adds for it.
int SummaryCheckObjectCount(TSQLSyntax syntax) {
  return int(SummaryTableNames().size() + (syntax == ssSQLite ? SummaryTriggerNames(syntax).size() : 0));
}

QString UnsummarizedDaysSql(TSQLSyntax syntax, qint64 lastAI, std::optional<TDay> first, std::optional<TDay> last) {
  // Days with rows above the mark, plus days marked dirty, both limited to the range; UNION
  // removes duplicates between the two sets.
  return QStringLiteral(
             "SELECT DISTINCT lg_Date FROM smtp WHERE lg_AI>%1 AND %2 UNION SELECT sm_Date FROM smtp_sum_days WHERE "
             "sm_State='dirty' AND %3")
      .arg(QString::number(lastAI), RawCondition(syntax, first, last),
           RangeCondition(syntax, QStringLiteral("sm_Date"), first, last));
}

}  // namespace kvt
