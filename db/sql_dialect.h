#pragma once

#include <QString>
#include <QStringList>

#include "core/log_types.h"

namespace kvt {

// MySQL, MSAccess, MSSQLServer and SQLite have statements; any other value selects none, so
// the operation that would send them does nothing.
inline bool HasStatements(TSQLSyntax syntax) { return syntax >= ssMySQL && syntax <= ssSQLite; }

// The importer's SQLSYNTAX word, trimmed and in any case: "MYSQL", "MSACCESS", "MSSQLSERVER" or
// "SQLITE". Throws TError "SQLSyntax: Invalid value." for anything else.
TSQLSyntax SQLSyntaxFromName(const QString& name);

// The word the query list files store: "MYSQL", "MSAccess", "MSSQLServer", "SQLite". Throws
// TError "SQLSyntaxToStr:SQLSyntax value is non a valid value." for any other value, so a file
// never receives a word it could not read back.
QString SQLSyntaxToStr(TSQLSyntax syntax);

// Reads such a word back in any case. Throws TError
// "strToSQLSyntax:SQLSyntax value is non a valid value." for an unknown word: a damaged query
// list must not silently move its queries to another dialect.
TSQLSyntax strToSQLSyntax(const QString& word);

// The dialect's statements after every connect: the settings the other statements rely on
// (MySQL: sql_mode REAL_AS_FLOAT and a table lock waiting at most lockWaitSeconds; MSSQLServer:
// DATEFORMAT DMY; SQLite: WAL journal, synchronous NORMAL, busy timeout). A read-only connection
// changes nothing in the database: SQLite keeps its journal mode, MySQL refuses writes.
QStringList AfterConnectStatements(TSQLSyntax syntax, int lockWaitSeconds, bool readOnly = false);

// text as a string literal of the dialect, quotes included. "'" is doubled in every dialect and
// MySQL also doubles backslashes (its escape character), so no value can end the literal early.
QString QuotedSQLString(const QString& text, TSQLSyntax syntax);

// "SUM(IF(<test>,<value>,0))" in the dialect's form: a count of the rows passing test (value "1"),
// or of the rows they stand for (a summary's count column).
QString SumIfSql(TSQLSyntax syntax, const QString& test, const QString& value);

}  // namespace kvt
