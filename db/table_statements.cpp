/*
 * Builds and runs the SQL that creates, drops, empties, locks and prunes the four log tables, the
 * imports ledger and the domains table, in the four dialects of TSQLSyntax. Static tables describe
 * each table's columns with one definition per dialect, plus its keys and indexes, and the
 * statement builders turn these into text. Each public Create…/Delete…Statement(s) function only
 * returns text, and each executor function of the same name passes that text to a TSqlExecutor.
 * Creation goes through ExecuteCreation, which accepts objects that exist already, so concurrent
 * importers can create the same schema. LockLogTable and UnlockLogTables bracket an import.
 */
#include "db/table_statements.h"

#include <span>
#include <string>

#include "core/kvt_error.h"
#include "core/value_encoders.h"
#include "db/db_error.h"
#include "db/sql_dialect.h"
#include "db/sql_executor.h"
#include "db/summary_tables.h"

namespace kvt {

namespace {

// One column of a log table: its definition text per dialect, indexed by TSQLSyntax (MySQL,
// MSAccess, MSSQLServer, SQLite); nullptr where the dialect has no such column.
struct TColumn {
  // Emitted verbatim into CREATE TABLE and index text; TextColumnWidths matches it ignoring case.
  const char* name;
  // CreateTableText leaves a column out of a dialect's table when its entry is nullptr, as
  // lg_Error_Msg and lg_Error_Code are in all but MSAccess.
  const char* definition[4];
};

// A key of a MySQL table or an index created by a separate statement.
struct TIndex {
  // Emitted verbatim as the key or index name; names must be unique in the database for dialects
  // with a shared index namespace, hence the table-specific names of the separate indexes.
  const char* name;
  // The single indexed column, used by MySQL's KEY clause and by every other dialect unless
  // sqliteColumns applies.
  const char* column;
  // SQLite's columns where they differ: extra columns that let statements read the index alone.
  const char* sqliteColumns = nullptr;
};

// The first column of every table is its key. SQLite keeps MySQL's columns and defaults with
// its own storage classes; its key column is the rowid alias.
const TColumn kSmtpColumns[] = {
    {"lg_AI",
     {"int(11) unsigned NOT NULL auto_increment", "COUNTER", "integer NOT NULL IDENTITY PRIMARY KEY",
      "INTEGER PRIMARY KEY"}},
    {"lg_Server", {"char(4) default 'main'", "varchar(4)", "char(4) default 'main'", "TEXT default 'main'"}},
    {"lg_ThreadID",
     {"varchar(8) default NULL", "varchar(8)", "varchar(8) default NULL", "TEXT default NULL"}},
    {"lg_FromIP",
     {"varchar(25) default NULL", "varchar(25)", "varchar(25) default NULL", "TEXT default NULL"}},
    {"lg_Date", {"date default NULL", "date", "datetime default NULL", "TEXT default NULL"}},
    {"lg_Time", {"time default NULL", "time", "datetime default NULL", "TEXT default NULL"}},
    {"lg_MessageID",
     {"VARCHAR(10) default NULL", "VARCHAR(10)", "VARCHAR(10) default NULL", "TEXT default NULL"}},
    {"lg_Duration", {"int(11) default NULL", "int", "integer default NULL", "INTEGER default NULL"}},
    {"lg_FromAccount",
     {"varchar(100) default NULL", "varchar(100)", "varchar(100) default NULL", "TEXT default NULL"}},
    {"lg_FromDomain",
     {"varchar(100) default NULL", "varchar(100)", "varchar(100) default NULL", "TEXT default NULL"}},
    {"lg_ToAccount",
     {"varchar(100) default NULL", "varchar(100)", "varchar(100) default NULL", "TEXT default NULL"}},
    {"lg_ToDomain",
     {"varchar(100) default NULL", "varchar(100)", "varchar(100) default NULL", "TEXT default NULL"}},
    {"lg_Size",
     {"int(11) NOT NULL default '0'", "int NOT NULL", "integer NOT NULL default '0'",
      "INTEGER NOT NULL default '0'"}},
    {"lg_Helo",
     {"varchar(255) default NULL", "varchar(255)", "varchar(255) default NULL", "TEXT default NULL"}},
    {"lg_Error_Msg", {nullptr, "varchar(255)", nullptr, nullptr}},
    {"lg_Error_Code", {nullptr, "int", nullptr, nullptr}},
    {"lg_ETRN",
     {"varchar(255) default NULL", "varchar(255)", "varchar(255) default NULL", "TEXT default NULL"}},
    {"lg_ATRN",
     {"varchar(255) default NULL", "varchar(255)", "varchar(255) default NULL", "TEXT default NULL"}},
    {"lg_ATRN_res",
     {"enum('N','S','F') default 'N'", "varchar(1)", "varchar(1) default 'S'", "TEXT default 'N'"}},
    {"lg_ClientSession",
     {"enum('N','Y') default 'N'", "varchar(1)", "varchar(1) default 'N'", "TEXT default 'N'"}},
    {"lg_AUTH",
     {"enum('N','S','F') default 'N'", "varchar(1)", "varchar(1) default 'N'", "TEXT default 'N'"}},
    {"lg_TLS",
     {"enum('N','S','F') default NULL", "varchar(1)", "varchar(1) default NULL", "TEXT default NULL"}},
    {"lg_AV",
     {"varchar(255) default NULL", "varchar(255)", "varchar(255) default NULL", "TEXT default NULL"}},
    {"lg_DNSBL",
     {"varchar(255) NOT NULL default ''", "varchar(255)", "varchar(255) NOT NULL default ''",
      "TEXT NOT NULL default ''"}},
    {"lg_DeletedByFilter",
     {"varchar(255) default NULL", "varchar(255)", "varchar(255) default NULL", "TEXT default NULL"}},
    {"lg_LogRows",
     {"int(11) NOT NULL default '0'", "int NOT NULL", "integer NOT NULL default '0'",
      "INTEGER NOT NULL default '0'"}},
    {"lg_Log", {"text", "MEMO", "text", "TEXT"}},
    {"lg_Scan",
     {"enum('N','PORT','PROT') default 'N'", "varchar(5)", "varchar(5) default 'N'", "TEXT default 'N'"}},
    {"lg_Incomplete",
     {"enum('N','Y') default 'N'", "varchar(1)", "varchar(1) default 'N'", "TEXT default 'N'"}},
    {"lg_DomainSenderMustExist",
     {"enum('N','Y') default 'N'", "varchar(1)", "varchar(1) default 'N'", "TEXT default 'N'"}},
    {"lg_Tarpitting",
     {"enum('N','Y') default 'N'", "varchar(1)", "varchar(1) default 'N'", "TEXT default 'N'"}},
    {"lg_AccessNotAllowed",
     {"enum('N','Y') default 'N'", "varchar(1)", "varchar(1) default 'N'", "TEXT default 'N'"}},
    {"lg_Relay",
     {"enum('N','S','F') default 'N'", "varchar(1)", "varchar(1) default 'N'", "TEXT default 'N'"}},
    {"lg_UserUnknown",
     {"enum('N','Y') default 'N'", "varchar(1)", "varchar(1) default 'N'", "TEXT default 'N'"}},
    {"lg_Error",
     {"enum('OK','TARP','ANA','UNK','SDME','SCAN','AV','DNSBL','DBF','WDNR','CA',"
      "'ERROR','AS','CNC') NOT NULL default 'OK'",
      "varchar(10)", "varchar(10) NOT NULL default 'OK'", "TEXT NOT NULL default 'OK'"}},
};

// Same layout as the smtp table: key first, then the columns in the order they are created;
// LogKeyColumn and DeleteLogRowsStatement read the key as columns[0].
const TColumn kPop3Columns[] = {
    {"pop_AI",
     {"int(10) unsigned NOT NULL auto_increment", "COUNTER", "integer NOT NULL IDENTITY PRIMARY KEY",
      "INTEGER PRIMARY KEY"}},
    {"pop_Server", {"char(4) default 'main'", "varchar(4)", "char(4) default 'main'", "TEXT default 'main'"}},
    {"pop_ThreadID",
     {"varchar(8) default NULL", "varchar(8)", "varchar(8) default NULL", "TEXT default NULL"}},
    {"pop_FromIP",
     {"varchar(25) default NULL", "varchar(25)", "varchar(25) default NULL", "TEXT default NULL"}},
    {"pop_Date", {"date default '0000-00-00'", "date", "datetime", "TEXT default '0000-00-00'"}},
    {"pop_Time", {"time default '00:00:00'", "time", "datetime", "TEXT default '00:00:00'"}},
    {"pop_Duration", {"int(11) default NULL", "int", "integer default NULL", "INTEGER default NULL"}},
    {"pop_RETR_Count", {"int(11) default '0'", "int", "integer default '0'", "INTEGER default '0'"}},
    {"pop_RETR_Size", {"int(11) default '0'", "int", "integer default '0'", "INTEGER default '0'"}},
    {"pop_DELE_Count", {"int(11) default '0'", "int", "integer default '0'", "INTEGER default '0'"}},
    {"pop_AUTH",
     {"enum('N','S','F') default 'N'", "varchar(1)", "varchar(1) default 'N'", "TEXT default 'N'"}},
    {"pop_Account",
     {"varchar(50) default NULL", "varchar(50)", "varchar(50) default NULL", "TEXT default NULL"}},
    {"pop_Password",
     {"enum('N','S','F') default 'N'", "varchar(1)", "varchar(1) default 'N'", "TEXT default 'N'"}},
    {"pop_LogRows",
     {"int(11) NOT NULL default '0'", "int NOT NULL", "integer NOT NULL default '0'",
      "INTEGER NOT NULL default '0'"}},
    {"pop_Log", {"text", "MEMO", "text", "TEXT"}},
    {"pop_MsgSize",
     {"int(10) unsigned NOT NULL default '0'", "int", "integer NOT NULL default '0'",
      "INTEGER NOT NULL default '0'"}},
    {"pop_MsgCount",
     {"int(11) NOT NULL default '0'", "int", "integer NOT NULL default '0'", "INTEGER NOT NULL default '0'"}},
    {"pop_Error",
     {"varchar(10) default NULL", "varchar(10)", "varchar(10) default NULL", "TEXT default NULL"}},
    {"pop_ClientSession",
     {"varchar(1) default 'N'", "varchar(1)", "varchar(1) default 'N'", "TEXT default 'N'"}},
};

// The antispam table; its MSAccess column for the log text is "text" where smtp and pop3 use MEMO.
const TColumn kAntiSpamColumns[] = {
    {"as_AI",
     {"int(11) unsigned NOT NULL auto_increment", "COUNTER", "integer NOT NULL IDENTITY PRIMARY KEY",
      "INTEGER PRIMARY KEY"}},
    {"as_Server", {"char(4) default 'main'", "varchar(4)", "char(4) default 'main'", "TEXT default 'main'"}},
    {"as_ThreadID",
     {"varchar(10) default NULL", "varchar(10)", "varchar(10) default NULL", "TEXT default NULL"}},
    {"as_FromIP",
     {"varchar(25) default NULL", "varchar(25)", "varchar(25) default NULL", "TEXT default NULL"}},
    {"as_Date",
     {"date NOT NULL default '0000-00-00'", "date", "datetime", "TEXT NOT NULL default '0000-00-00'"}},
    {"as_Time", {"time default NULL", "time", "datetime", "TEXT default NULL"}},
    {"as_MessageID",
     {"varchar(10) default NULL", "varchar(10)", "varchar(10) default NULL", "TEXT default NULL"}},
    {"as_FromAccount",
     {"varchar(100) default NULL", "varchar(100)", "varchar(100) default NULL", "TEXT default NULL"}},
    {"as_FromDomain",
     {"varchar(100) default NULL", "varchar(100)", "varchar(100) default NULL", "TEXT default NULL"}},
    {"as_ToAccount",
     {"varchar(100) default NULL", "varchar(100)", "varchar(100) default NULL", "TEXT default NULL"}},
    {"as_ToDomain",
     {"varchar(100) default NULL", "varchar(100)", "varchar(100) default NULL", "TEXT default NULL"}},
    {"as_Score",
     {"varchar(10) default NULL", "varchar(10)", "varchar(10) default NULL", "TEXT default NULL"}},
    {"as_RSBody", {"char(1) default NULL", "varchar(1)", "integer default '0'", "TEXT default NULL"}},
    {"as_RSByPass", {"char(1) default NULL", "varchar(1)", "integer default NULL", "TEXT default NULL"}},
    {"as_RSCharset", {"char(1) default NULL", "varchar(1)", "integer default NULL", "TEXT default NULL"}},
    {"as_RSBayes", {"double default '0'", "double", "double precision default '0'", "REAL default '0'"}},
    {"as_RSSpamAssassin",
     {"double default '0'", "double", "double precision default '0'", "REAL default '0'"}},
    {"as_RSBW", {"enum('N','Y') default NULL", "varchar(1)", "varchar(1) default NULL", "TEXT default NULL"}},
    {"as_RSContentFilter",
     {"enum('N','Y') default NULL", "varchar(1)", "varchar(1) default NULL", "TEXT default NULL"}},
    {"as_RSStaticFilter",
     {"enum('N','Y') default NULL", "varchar(1)", "varchar(1) default NULL", "TEXT default NULL"}},
    {"as_RSChallengeResponse",
     {"enum('N','Y') default NULL", "varchar(1)", "varchar(1) default NULL", "TEXT default NULL"}},
    {"as_RSHash",
     {"enum('N','Y') default NULL", "varchar(1)", "varchar(1) default NULL", "TEXT default NULL"}},
    {"as_Action",
     {"varchar(20) default NULL", "varchar(20)", "varchar(20) default NULL", "TEXT default NULL"}},
    {"as_LogRows",
     {"int(11) NOT NULL default '0'", "int NOT NULL", "integer NOT NULL default '0'",
      "INTEGER NOT NULL default '0'"}},
    {"as_Log", {"text", "text", "text", "TEXT"}},
};

// The antivirus table; the key must stay the first entry, as for every table here.
const TColumn kAntiVirusColumns[] = {
    {"av_AI",
     {"int(11) unsigned NOT NULL auto_increment", "COUNTER", "integer NOT NULL IDENTITY PRIMARY KEY",
      "INTEGER PRIMARY KEY"}},
    {"av_Server", {"char(4) default 'main'", "varchar(4)", "char(4) default 'main'", "TEXT default 'main'"}},
    {"av_ThreadID",
     {"varchar(10) default NULL", "varchar(10)", "varchar(10) default NULL", "TEXT default NULL"}},
    {"av_FromIP",
     {"varchar(25) default NULL", "varchar(25)", "varchar(25) default NULL", "TEXT default NULL"}},
    {"av_Date",
     {"date NOT NULL default '0000-00-00'", "date", "datetime", "TEXT NOT NULL default '0000-00-00'"}},
    {"av_Time", {"time default NULL", "time", "datetime", "TEXT default NULL"}},
    {"av_MessageID",
     {"varchar(10) default NULL", "varchar(10)", "varchar(10) default NULL", "TEXT default NULL"}},
    {"av_FromAccount",
     {"varchar(100) default NULL", "varchar(100)", "varchar(100) default NULL", "TEXT default NULL"}},
    {"av_FromDomain",
     {"varchar(100) default NULL", "varchar(100)", "varchar(100) default NULL", "TEXT default NULL"}},
    {"av_ToAccount",
     {"varchar(100) default NULL", "varchar(100)", "varchar(100) default NULL", "TEXT default NULL"}},
    {"av_ToDomain",
     {"varchar(100) default NULL", "varchar(100)", "varchar(100) default NULL", "TEXT default NULL"}},
    {"av_VirusName",
     {"varchar(50) default NULL", "varchar(50)", "varchar(50) default NULL", "TEXT default NULL"}},
    {"av_Filename",
     {"varchar(50) default NULL", "varchar(50)", "varchar(50) default NULL", "TEXT default NULL"}},
    {"av_LogRows",
     {"int(11) NOT NULL default '0'", "int NOT NULL", "integer NOT NULL default '0'",
      "INTEGER NOT NULL default '0'"}},
    {"av_Log", {"text", "text", "text", "TEXT"}},
};

// MySQL keys, emitted as "KEY name (column)" inside CREATE TABLE after the PRIMARY KEY clause;
// IndexTexts emits nothing for MySQL.
const TIndex kSmtpMySqlKeys[] = {{"idxSize", "lg_Size"},         {"idxServer", "lg_Server"},
                                 {"idxDate", "lg_Date"},         {"idxFromDomain", "lg_FromDomain"},
                                 {"idxToDomain", "lg_ToDomain"}, {"idxMessageID", "lg_MessageID"}};
// Separate CREATE INDEX statements for MSAccess, SQL Server and SQLite. Only SQLite uses
// sqliteColumns; CreateIndexText appends " ASC" to the last column, so idxSmtpDate becomes
// "lg_Date ASC,lg_Error ASC,lg_Size ASC".
const TIndex kSmtpIndexes[] = {{"idxSmtpSize", "lg_Size"},
                               // The global statistics count result codes and sizes per day:
                               // with these in the index SQLite never reads the rows (half the
                               // time on a year), for about the import cost of the date alone.
                               {"idxSmtpDate", "lg_Date", "lg_Date ASC,lg_Error ASC,lg_Size"},
                               {"idxSmtpServer", "lg_Server"},
                               {"idxSmtpMessageID", "lg_MessageID"}};

// pop3 keeps only a date key in MySQL, and no server key.
const TIndex kPop3MySqlKeys[] = {{"idxDate", "pop_Date"}};
// Separate indexes of pop3 for the other dialects, here including one on the server column.
const TIndex kPop3Indexes[] = {{"idxPop3Date", "pop_Date"}, {"idxPop3Server", "pop_Server"}};

// MySQL keys of the antispam table: date, server and message id.
const TIndex kAntiSpamMySqlKeys[] = {
    {"idxDate", "as_Date"}, {"idxServer", "as_Server"}, {"idxMessageID", "as_MessageID"}};
// Separate antispam indexes, named apart from the MySQL key names.
const TIndex kAntiSpamIndexes[] = {{"idxAntispamDate", "as_Date"},
                                   {"idxAntispamServer", "as_Server"},
                                   {"idxAntispamMessageID", "as_MessageID"}};

// MySQL keys of the antivirus table, mirroring the antispam ones.
const TIndex kAntiVirusMySqlKeys[] = {
    {"idxDate", "av_Date"}, {"idxServer", "av_Server"}, {"idxMessageID", "av_MessageID"}};
// Separate antivirus indexes for the dialects other than MySQL.
const TIndex kAntiVirusIndexes[] = {{"idxAntivirusDate", "av_Date"},
                                    {"idxAntivirusServer", "av_Server"},
                                    {"idxAntivirusMessageID", "av_MessageID"}};

// The import ledger: one row per file import. Sizes and times are those of the file when its
// import started; first and last AI bound the rows it stored in its log table.
const TColumn kImportsColumns[] = {
    {"im_AI",
     {"int(11) unsigned NOT NULL auto_increment", "COUNTER", "integer NOT NULL IDENTITY PRIMARY KEY",
      "INTEGER PRIMARY KEY"}},
    {"im_LogType",
     {"int(11) NOT NULL default '0'", "int NOT NULL", "integer NOT NULL default '0'",
      "INTEGER NOT NULL default '0'"}},
    {"im_Server", {"char(4) default 'main'", "varchar(4)", "char(4) default 'main'", "TEXT default 'main'"}},
    {"im_Program",
     {"varchar(10) default NULL", "varchar(10)", "varchar(10) default NULL", "TEXT default NULL"}},
    {"im_FileName",
     {"varchar(255) default NULL", "varchar(255)", "varchar(255) default NULL", "TEXT default NULL"}},
    // Jet has no 64-bit integer; a double holds every file size exactly.
    {"im_FileSize",
     {"bigint NOT NULL default '0'", "double", "bigint NOT NULL default '0'", "INTEGER NOT NULL default '0'"}},
    {"im_FileTime", {"datetime default NULL", "datetime", "datetime default NULL", "TEXT default NULL"}},
    {"im_HeadHash",
     {"varchar(64) default NULL", "varchar(64)", "varchar(64) default NULL", "TEXT default NULL"}},
    {"im_Fingerprint",
     {"varchar(64) default NULL", "varchar(64)", "varchar(64) default NULL", "TEXT default NULL"}},
    {"im_Day", {"date default NULL", "date", "datetime default NULL", "TEXT default NULL"}},
    {"im_Started", {"datetime default NULL", "datetime", "datetime default NULL", "TEXT default NULL"}},
    {"im_Ended", {"datetime default NULL", "datetime", "datetime default NULL", "TEXT default NULL"}},
    {"im_State",
     {"varchar(10) NOT NULL default 'running'", "varchar(10)", "varchar(10) NOT NULL default 'running'",
      "TEXT NOT NULL default 'running'"}},
    {"im_Rows",
     {"int(11) NOT NULL default '0'", "int", "integer NOT NULL default '0'", "INTEGER NOT NULL default '0'"}},
    // As wide as the log tables' keys.
    {"im_FirstAI", {"int(11) unsigned default NULL", "int", "integer default NULL", "INTEGER default NULL"}},
    {"im_LastAI", {"int(11) unsigned default NULL", "int", "integer default NULL", "INTEGER default NULL"}},
    // The last day of the rows stored (im_Day is the first); added to the ledgers of older versions.
    {"im_LastDay", {"date default NULL", "date", "datetime default NULL", "TEXT default NULL"}},
};

// The fingerprint and the first day are the ledger's lookup keys in MySQL.
const TIndex kImportsMySqlKeys[] = {{"idxFingerprint", "im_Fingerprint"}, {"idxDay", "im_Day"}};
// The same two lookups as separate indexes for the other dialects.
const TIndex kImportsIndexes[] = {{"idxImportsFingerprint", "im_Fingerprint"}, {"idxImportsDay", "im_Day"}};

// Everything the builders need to write one table's statements; the four log tables and the
// imports ledger share this shape.
struct TLogTable {
  // Table name used in every statement; LogTableName elsewhere supplies the name shown in lock
  // errors.
  const char* name;
  // Column compared by the day, year and age deletions.
  const char* dateColumn;
  // Column ServerCondition filters on; its MySQL width also limits the server value.
  const char* serverColumn;
  std::span<const TColumn> columns;
  std::span<const TIndex> mySqlKeys;  // declared inside CREATE TABLE after the primary key
  std::span<const TIndex> indexes;    // separate statements of the other dialects
  const char* msAccessKeyClause;      // only pop3 declares its key inside the MSAccess table
};

// Indexed by TLogType.
const TLogTable kLogTables[kLogTypeCount] = {
    {"smtp", "lg_Date", "lg_Server", kSmtpColumns, kSmtpMySqlKeys, kSmtpIndexes, nullptr},
    {"pop3", "pop_Date", "pop_Server", kPop3Columns, kPop3MySqlKeys, kPop3Indexes, "PRIMARY KEY  (pop_AI)"},
    {"antispam", "as_Date", "as_Server", kAntiSpamColumns, kAntiSpamMySqlKeys, kAntiSpamIndexes, nullptr},
    {"antivirus", "av_Date", "av_Server", kAntiVirusColumns, kAntiVirusMySqlKeys, kAntiVirusIndexes, nullptr},
};

// Not part of kLogTables, so the loops over kLogTypeCount and the TLogType lookups never reach the
// ledger; only the imports functions use it.
const TLogTable kImportsTable = {"imports", "im_Day", "im_Server", kImportsColumns,
                                kImportsMySqlKeys, kImportsIndexes, nullptr};

// Returns null when HasStatements rejects the dialect or logType is past the last table. Callers
// turn null into an empty statement list, so such requests run nothing.
const TLogTable* LogTable(TSQLSyntax syntax, TLogType logType) {
  if (!HasStatements(syntax) || logType >= kLogTypeCount) return nullptr;
  return &kLogTables[logType];
}

// Every name and definition here is an ASCII literal, so Latin-1 conversion reproduces it exactly.
QString Latin1(const char* text) { return QString::fromLatin1(text); }

// DateLiteral writes the dialect's date literal; the result is spliced into WHERE clauses unquoted
// by this file.
QString SqlDate(TDay day, TSQLSyntax syntax) { return QString::fromStdString(DateLiteral(day, syntax)); }

// The dialect's DELETE head; MSAccess writes "DELETE * FROM".
QString DeleteFrom(TSQLSyntax syntax, const TLogTable& table) {
  // With smtp: "DELETE * FROM smtp" in MSAccess, "DELETE FROM smtp" elsewhere.
  return (syntax == ssMSAccess ? QStringLiteral("DELETE * FROM ") : QStringLiteral("DELETE FROM ")) +
         Latin1(table.name);
}

// " AND <server column>=<literal>", nothing for every server. The value is cut to the column's
// width as the sinks store it, and escaped as a literal of the dialect.
QString ServerCondition(TSQLSyntax syntax, TLogType logType, const std::optional<QString>& server) {
  // No server means rows of every server match, so nothing is appended.
  if (!server) return {};
  // Indexes kLogTables directly: callers must pass a valid logType, as the callers that first
  // check LogTable do.
  const TLogTable& table = kLogTables[logType];
  // Width of the server column from its MySQL definition; for "char(4) default 'main'" this is 4,
  // so the server "backup" is compared as "back". A width of 0 leaves the value whole.
  const int width = TextColumnWidths(logType, {table.serverColumn}).front();
  return QStringLiteral(" AND %1=").arg(Latin1(table.serverColumn)) +
         QuotedSQLString(width > 0 ? server->left(width) : *server, syntax);
}

// Joins "name definition" for each column the dialect defines, in array order, then MySQL's key
// clauses or pop3's MSAccess key clause, into one CREATE TABLE statement.
QString CreateTableText(TSQLSyntax syntax, const TLogTable& table) {
  // SQL Server and SQLite declare their key in the key column's own definition, so only MySQL and
  // MSAccess add clauses below.
  QStringList parts;
  for (const TColumn& column : table.columns) {
    // Indexing definition by syntax requires the TSQLSyntax values to be 0 to 3 in the array's
    // order.
    if (const char* definition = column.definition[syntax]) {
      parts << Latin1(column.name) + QLatin1Char(' ') + Latin1(definition);
    }
  }
  // MySQL declares its primary key and every secondary key inside the table, for example "PRIMARY
  // KEY (lg_AI),KEY idxSize (lg_Size),…", so IndexTexts adds none.
  if (syntax == ssMySQL) {
    parts << QStringLiteral("PRIMARY KEY (%1)").arg(Latin1(table.columns[0].name));
    for (const TIndex& key : table.mySqlKeys) {
      parts << QStringLiteral("KEY %1 (%2)").arg(Latin1(key.name), Latin1(key.column));
    }
  }
  // Only pop3 has a key clause; for every other table MSAccess gets its key from the PRIMARYKEY
  // unique index of IndexTexts.
  if (syntax == ssMSAccess && table.msAccessKeyClause) parts << Latin1(table.msAccessKeyClause);
  return QStringLiteral("CREATE TABLE %1 (%2)").arg(Latin1(table.name), parts.join(QLatin1Char(',')));
}

// Pass "UNIQUE " with its trailing space, or "" for a plain index; column may be a list whose last
// entry receives the trailing " ASC".
QString CreateIndexText(const char* unique, const char* index, const char* table, const char* column) {
  return QStringLiteral("CREATE %1INDEX %2 ON %3(%4 ASC)")
      .arg(Latin1(unique), Latin1(index), Latin1(table), Latin1(column));
}

// Statements to run after CREATE TABLE: none in MySQL; in MSAccess a unique PRIMARYKEY index on
// the key column first, then the table's indexes; in SQL Server and SQLite just the indexes.
QStringList IndexTexts(TSQLSyntax syntax, const TLogTable& table) {
  QStringList statements;
  if (syntax == ssMySQL) return statements;
  if (syntax == ssMSAccess) {
    // Every MSAccess table gets this index, pop3 included, although pop3 also declares its key in
    // the table.
    statements << CreateIndexText("UNIQUE ", "PRIMARYKEY", table.name, table.columns[0].name);
  }
  for (const TIndex& index : table.indexes) {
    // An index without sqliteColumns falls back to its single column in SQLite as well.
    const bool ownColumns = syntax == ssSQLite && index.sqliteColumns;
    statements << CreateIndexText("", index.name, table.name, ownColumns ? index.sqliteColumns : index.column);
  }
  return statements;
}

// No error handling: the first statement that throws stops the rest, and earlier statements stay
// executed.
void ExecuteAll(TSqlExecutor& executor, const QStringList& statements) {
  for (const QString& statement : statements) executor.Execute(statement);
}

// Runs creation statements of which another program may have run some already (several
// importers starting on one empty database): what exists already is what was to be made.
// Returns whether the first statement (the table's) made something.
bool ExecuteCreation(TSqlExecutor& executor, const QStringList& statements) {
  // Stays false for an empty list and when the table existed already, even if some of its indexes
  // were then created.
  bool created = false;
  for (qsizetype i = 0; i < statements.size(); ++i) {
    try {
      executor.Execute(statements[i]);
      // Index 0 is the CREATE TABLE (or the ALTER/CREATE of the other creation lists), so only its
      // success counts as having made something.
      if (i == 0) created = true;
    } catch (const TDbError& error) {
      // Any other error propagates at once and the remaining statements are not run.
      if (!IsAlreadyExistsError(error.what())) throw;
    }
  }
  return created;
}

}  // namespace

// The table statement first and its indexes after, since the indexes need the table; empty when
// LogTable rejects the request.
QStringList CreateLogTableStatements(TSQLSyntax syntax, TLogType logType) {
  const TLogTable* table = LogTable(syntax, logType);
  if (!table) return {};
  return QStringList{CreateTableText(syntax, *table)} + IndexTexts(syntax, *table);
}

// Concatenates the four tables' lists in kLogTables order; an unsupported dialect yields an empty
// list.
QStringList CreateLogTablesStatements(TSQLSyntax syntax) {
  QStringList statements;
  for (int logType = 0; logType < kLogTypeCount; ++logType) {
    statements << CreateLogTableStatements(syntax, static_cast<TLogType>(logType));
  }
  return statements;
}

// Drops only the log table; DropLogTable removes the smtp summaries before this.
QStringList DropLogTableStatement(TSQLSyntax syntax, TLogType logType) {
  const TLogTable* table = LogTable(syntax, logType);
  if (!table) return {};
  return {QStringLiteral("DROP TABLE ") + Latin1(table->name)};
}

// MySQL empties with TRUNCATE TABLE; every other dialect gets an unconditional DELETE with its own
// head.
QStringList EmptyLogTableStatement(TSQLSyntax syntax, TLogType logType) {
  const TLogTable* table = LogTable(syntax, logType);
  if (!table) return {};
  if (syntax == ssMySQL) return {QStringLiteral("TRUNCATE TABLE ") + Latin1(table->name)};
  // SQLite has no TRUNCATE; a DELETE without a condition empties the table just as fast.
  return {DeleteFrom(syntax, *table)};
}

// Returns at most one statement. MySQL locks the log table for writing, and for smtp with
// withSummaries also each summary table, because a session holding LOCK TABLES may use only the
// tables it locked. MSAccess and SQL Server get none.
QStringList LockLogTableStatement(TSQLSyntax syntax, TLogType logType, bool withSummaries) {
  const TLogTable* table = LogTable(syntax, logType);
  if (!table) return {};
  if (syntax == ssMySQL) {
    QString tables = Latin1(table->name) + QStringLiteral(" WRITE");
    if (withSummaries && logType == ltSMTP)
      for (const char* summary : {summary::kHourTable, summary::kDomainTable, summary::kAccountTable,
                                  summary::kIpTable, summary::kDaysTable, summary::kMarkTable, summary::kDailyTable,
                                  summary::kHourSlotsTable,
                                  summary::kDomainMonthTable, summary::kAccountMonthTable, summary::kIpMonthTable,
                                  summary::kSealedTable, summary::kPartialTable})
        tables += QStringLiteral(",%1 WRITE").arg(Latin1(summary));
    // For smtp with summaries: "LOCK TABLES smtp WRITE,<summary> WRITE,…" with one entry per
    // summary name above.
    return {QStringLiteral("LOCK TABLES ") + tables};
  }
  // One transaction per import: fast inserts, and the rows stored before an error are kept.
  if (syntax == ssSQLite) return {QStringLiteral("BEGIN IMMEDIATE")};
  return {};
}

// Pairs with LockLogTableStatement: UNLOCK TABLES releases MySQL's locks and COMMIT ends SQLite's
// transaction; the other dialects need nothing.
QStringList UnlockLogTablesStatement(TSQLSyntax syntax) {
  if (syntax == ssMySQL) return {QStringLiteral("UNLOCK TABLES")};
  if (syntax == ssSQLite) return {QStringLiteral("COMMIT")};
  return {};
}

// Bit n of tableMask selects kLogTables[n]; a mask of 5 (binary 101) deletes the day from the
// first and third tables, smtp and antispam. Bits beyond kLogTypeCount are ignored.
QStringList DeleteLogDayStatements(TSQLSyntax syntax, int tableMask, TDay day,
                                   const std::optional<QString>& server) {
  if (!HasStatements(syntax)) return {};
  // Built once and shared by every selected table, since all use the same dialect.
  const QString date = SqlDate(day, syntax);
  QStringList statements;
  for (int logType = 0; logType < kLogTypeCount; ++logType) {
    // Tables whose bit is clear get no statement, so a mask of 0 returns an empty list.
    if (!(tableMask & (1 << logType))) continue;
    const TLogTable& table = kLogTables[logType];
    statements << DeleteFrom(syntax, table) + QStringLiteral(" WHERE ") + Latin1(table.dateColumn) +
                      QLatin1Char('=') + date + ServerCondition(syntax, TLogType(logType), server);
  }
  return statements;
}

// Deletes rows dated from January 1 to December 31 of year inclusive, in all four tables and
// optionally for one server only.
QStringList DeleteLogYearStatements(TSQLSyntax syntax, int year, const std::optional<QString>& server) {
  if (!HasStatements(syntax)) return {};
  // Both bounds are whole-day literals; they are compared with the date columns alone.
  const QString first = SqlDate(EncodeDate(year, 1, 1), syntax);
  const QString last = SqlDate(EncodeDate(year, 12, 31), syntax);
  QStringList statements;
  for (int logType = 0; logType < kLogTypeCount; ++logType) {
    const TLogTable& table = kLogTables[logType];
    const QString column = Latin1(table.dateColumn);
    statements << DeleteFrom(syntax, table) + QStringLiteral(" WHERE %1>=").arg(column) + first +
                      QStringLiteral(" AND %1<=").arg(column) + last +
                      ServerCondition(syntax, TLogType(logType), server);
  }
  return statements;
}

// The day `days` before today. Rows dated strictly before it are deleted, so with days 30 the row
// of today minus 30 is kept.
TDay OldestDayKept(int days, TDay today) {
  TDay oldest = 0;
  // TryAddDays fails when the result leaves the supported range; this is reported as an error
  // rather than deleting with a clamped day.
  if (!TryAddDays(today, -std::int64_t(days), oldest))
    throw TError("Log data older than " + std::to_string(days) + " days cannot be deleted: that day lies " +
                 "outside the years 1-9999.");
  return oldest;
}

// One statement per table, applied to rows of every server.
QStringList DeleteLogsOlderThanStatement(TSQLSyntax syntax, TLogType logType, int days, TDay today) {
  const TLogTable* table = LogTable(syntax, logType);
  if (!table) return {};
  const TDay oldest = OldestDayKept(days, today);
  // The same head in every dialect: MSAccess accepts the plain DELETE too.
  return {QStringLiteral("DELETE FROM %1 WHERE %2<").arg(Latin1(table->name), Latin1(table->dateColumn)) +
          SqlDate(oldest, syntax)};
}

// Same shape as a log table's list: CREATE TABLE imports, then its indexes.
QStringList CreateImportsTableStatements(TSQLSyntax syntax) {
  if (!HasStatements(syntax)) return {};
  return QStringList{CreateTableText(syntax, kImportsTable)} + IndexTexts(syntax, kImportsTable);
}

// Adds im_LastDay to a ledger created without it. It relies on im_LastDay being the last entry of
// kImportsColumns. SQLite gets "ALTER TABLE imports ADD COLUMN im_LastDay TEXT default NULL"; SQL
// Server omits the COLUMN keyword.
QStringList AddImportsLastDayStatement(TSQLSyntax syntax) {
  if (!HasStatements(syntax)) return {};
  const TColumn& column = kImportsColumns[std::size(kImportsColumns) - 1];
  return {QStringLiteral("ALTER TABLE imports ADD %1%2 %3")
              .arg(syntax == ssMSSQLServer ? QString() : QStringLiteral("COLUMN "), Latin1(column.name),
                   Latin1(column.definition[syntax]))};
}

// Gated on the dialect like the other imports statements.
QStringList DropImportsTableStatement(TSQLSyntax syntax) {
  if (!HasStatements(syntax)) return {};
  return {QStringLiteral("DROP TABLE imports")};
}

// Key column of the log table, such as "lg_AI" for smtp; empty for an out-of-range type, whatever
// the dialect.
QString LogKeyColumn(TLogType logType) {
  if (logType >= kLogTypeCount) return {};
  return Latin1(kLogTables[logType].columns[0].name);
}

// Date column of the log table; empty for an out-of-range type.
QString LogDateColumn(TLogType logType) {
  if (logType >= kLogTypeCount) return {};
  return Latin1(kLogTables[logType].dateColumn);
}

// Deletes the rows one import stored, by key range. With firstAI 100 and no lastAI it deletes
// every smtp row with lg_AI>=100 and the given server. Since server converts to a filled optional,
// the server condition is always added.
QStringList DeleteLogRowsStatement(TSQLSyntax syntax, TLogType logType, qint64 firstAI,
                                   std::optional<qint64> lastAI, const QString& server) {
  const TLogTable* table = LogTable(syntax, logType);
  if (!table) return {};
  const QString key = Latin1(table->columns[0].name);
  QString sql = DeleteFrom(syntax, *table) + QStringLiteral(" WHERE %1>=%2").arg(key).arg(firstAI);
  if (lastAI) sql += QStringLiteral(" AND %1<=%2").arg(key).arg(*lastAI);
  return {sql + ServerCondition(syntax, logType, server)};
}

// domains has one VARCHAR(50) column as its key. MSAccess declares the key as a separate unique
// index named like the log tables' PRIMARYKEY index. Any other syntax value returns an empty list.
QStringList CreateDomainsTableStatements(TSQLSyntax syntax) {
  switch (syntax) {
    case ssMySQL:
    case ssSQLite:
      return {
          QStringLiteral("CREATE TABLE domains(domainname VARCHAR(50) NOT NULL,PRIMARY KEY(domainname))")};
    case ssMSAccess:
      return {QStringLiteral("CREATE TABLE domains(domainname VARCHAR(50) NOT NULL)"),
              QStringLiteral("CREATE UNIQUE INDEX PRIMARYKEY ON domains(domainname ASC)")};
    case ssMSSQLServer:
      return {QStringLiteral("CREATE TABLE domains(domainname VARCHAR(50) NOT NULL PRIMARY KEY )")};
  }
  return {};
}

// The domain is escaped by QuotedSQLString for the dialect; a duplicate name fails as a key
// violation of the table above.
QStringList InsertDomainStatement(TSQLSyntax syntax, const QString& domain) {
  if (!HasStatements(syntax)) return {};
  return {QStringLiteral("INSERT INTO domains(domainname)VALUES(") + QuotedSQLString(domain, syntax) +
          QLatin1Char(')')};
}

// Unlike CreateLogTable, any existing object makes this throw. The log tables are created first,
// then the ledger, then the summaries of a new table.
void CreateLogTables(TSqlExecutor& executor) {
  ExecuteAll(executor, CreateLogTablesStatements(executor.Syntax()));
  ExecuteAll(executor, CreateImportsTableStatements(executor.Syntax()));
  ExecuteAll(executor, CreateSummariesOfNewTableStatements(executor.Syntax()));
}

// Lower-cases the message and looks for any of the phrases below, so "Table 'smtp' already exists"
// and "TABLE 'SMTP' ALREADY EXISTS" both match.
bool IsAlreadyExistsError(const std::string& message) {
  const QString text = QString::fromStdString(message).toLower();
  // MySQL / MariaDB, SQLite, Jet: "Table 'smtp' already exists", "index idx already exists";
  // MySQL: "Duplicate key name", "Duplicate column name"; SQL Server: "There is already an object
  // named", "Column names in each table must be unique".
  for (const char* words : {"already exists", "duplicate key name", "duplicate column name",
                            "there is already an object named", "column names in each table must be unique"})
    if (text.contains(QLatin1String(words))) return true;
  // Any other message, including an empty one, is a real failure for ExecuteCreation.
  return false;
}

// True only when this call created the table; false when another program had already.
bool CreateLogTable(TSqlExecutor& executor, TLogType logType) {
  return ExecuteCreation(executor, CreateLogTableStatements(executor.Syntax(), logType));
}

// True when the imports ledger was created by this call.
bool CreateImportsTable(TSqlExecutor& executor) {
  return ExecuteCreation(executor, CreateImportsTableStatements(executor.Syntax()));
}

// A column that is there already is reported with "duplicate column name" or "column names in each
// table must be unique" and is accepted; whether it was added is not returned.
void AddImportsLastDay(TSqlExecutor& executor) {
  ExecuteCreation(executor, AddImportsLastDayStatement(executor.Syntax()));
}

// True when this call created the domains table.
bool CreateDomainsTable(TSqlExecutor& executor) {
  return ExecuteCreation(executor, CreateDomainsTableStatements(executor.Syntax()));
}

// The summaries are dropped before the table. Only failures of the summaries are ignored; a
// failing DROP TABLE of the log table propagates.
void DropLogTable(TSqlExecutor& executor, TLogType logType) {
  if (logType == ltSMTP) {
    // The summaries go with their table; one that is not there (an older database) is no error.
    for (const QString& statement : DropSummaryTablesStatements(executor.Syntax())) {
      try {
        executor.Execute(statement);
      } catch (const TDbError&) {
      }
    }
  }
  ExecuteAll(executor, DropLogTableStatement(executor.Syntax(), logType));
}

// No statement runs for a log type or dialect LogTable rejects.
void EmptyLogTable(TSqlExecutor& executor, TLogType logType) {
  ExecuteAll(executor, EmptyLogTableStatement(executor.Syntax(), logType));
}

// The error keeps the database's own message after the table name.
void LockLogTable(TSqlExecutor& executor, TLogType logType, bool withSummaries) {
  try {
    ExecuteAll(executor, LockLogTableStatement(executor.Syntax(), logType, withSummaries));
  } catch (const TDbError& error) {
    // Typically another session holds the table until the connection's lock wait ran out.
    throw TDbError("The table \"" + LogTableName(logType) +
                   "\" could not be locked for the import: " + error.what());
  }
}

// Releases every lock or transaction the executor's session holds, not just one table's.
void UnlockLogTables(TSqlExecutor& executor) {
  ExecuteAll(executor, UnlockLogTablesStatement(executor.Syntax()));
}

// See DeleteLogDayStatements for the mask; each statement runs in mask order.
void DeleteLogDay(TSqlExecutor& executor, int tableMask, TDay day, const std::optional<QString>& server) {
  ExecuteAll(executor, DeleteLogDayStatements(executor.Syntax(), tableMask, day, server));
}

// One statement per log table; the first failure stops the rest.
void DeleteLogYear(TSqlExecutor& executor, int year, const std::optional<QString>& server) {
  ExecuteAll(executor, DeleteLogYearStatements(executor.Syntax(), year, server));
}

// Takes today from the local clock at the time of the call.
void DeleteLogsOlderThan(TSqlExecutor& executor, TLogType logType, int days) {
  ExecuteAll(executor, DeleteLogsOlderThanStatement(executor.Syntax(), logType, days, LocalToday()));
}

// For each requested name, the width of a char/varchar column in its MySQL definition; names that
// are unknown or not text give 0. For "varchar(100) default NULL", open is 7 and ')' is at 11, so
// mid(8, 3) gives "100".
std::vector<int> TextColumnWidths(TLogType logType, const std::vector<std::string>& columns) {
  std::vector<int> widths(columns.size(), 0);
  // Every width stays 0 for an out-of-range log type, so callers leave values uncut.
  if (logType >= kLogTypeCount) return widths;
  const TLogTable& table = kLogTables[logType];
  for (std::size_t i = 0; i < columns.size(); ++i) {
    for (const TColumn& column : table.columns) {
      // Case-insensitive match: "LG_SERVER" finds lg_Server.
      if (QString::fromLatin1(column.name).compare(QString::fromStdString(columns[i]), Qt::CaseInsensitive) != 0)
        continue;
      // Columns with no MySQL definition, such as lg_Error_Msg, give an empty text here and keep
      // the width 0.
      const QString mySql = QString::fromLatin1(column.definition[ssMySQL]).toLower();
      // Enums and numbers such as "enum('N','Y')" or "int(11)" also contain parentheses, so only
      // char( and varchar( are read.
      if (mySql.startsWith("char(") || mySql.startsWith("varchar(")) {
        const qsizetype open = mySql.indexOf('(');
        widths[i] = mySql.mid(open + 1, mySql.indexOf(')') - open - 1).toInt();
      }
      // The first matching column decides; later columns are not examined.
      break;
    }
  }
  return widths;
}

}  // namespace kvt
