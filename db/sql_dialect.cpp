#include "db/sql_dialect.h"

#include "core/kvt_error.h"

namespace kvt {

namespace {

// Upper-case words of the four dialects; a syntax value indexes this table.
const char* const kSyntaxWords[] = {"MYSQL", "MSACCESS", "MSSQLSERVER", "SQLITE"};

bool TryWordToSyntax(const QString& upperWord, TSQLSyntax& syntax) {
  for (int i = ssMySQL; i <= ssSQLite; ++i) {
    if (upperWord == QLatin1String(kSyntaxWords[i])) {
      syntax = static_cast<TSQLSyntax>(i);
      return true;
    }
  }
  return false;
}

}  // namespace

TSQLSyntax SQLSyntaxFromName(const QString& name) {
  TSQLSyntax syntax;
  if (!TryWordToSyntax(name.trimmed().toUpper(), syntax)) throw TError("SQLSyntax: Invalid value.");
  return syntax;
}

QString SQLSyntaxToStr(TSQLSyntax syntax) {
  switch (syntax) {
    case ssMySQL:
      return QStringLiteral("MYSQL");
    case ssMSAccess:
      return QStringLiteral("MSAccess");
    case ssMSSQLServer:
      return QStringLiteral("MSSQLServer");
    case ssSQLite:
      return QStringLiteral("SQLite");
  }
  throw TError("SQLSyntaxToStr:SQLSyntax value is non a valid value.");
}

TSQLSyntax strToSQLSyntax(const QString& word) {
  TSQLSyntax syntax;
  if (!TryWordToSyntax(word.toUpper(), syntax)) {
    throw TError("strToSQLSyntax:SQLSyntax value is non a valid value.");
  }
  return syntax;
}

QStringList AfterConnectStatements(TSQLSyntax syntax, int lockWaitSeconds, bool readOnly) {
  switch (syntax) {
    case ssMySQL:
      // The server's own default lets LOCK TABLES wait a day for another session.
      if (readOnly)
        return {QStringLiteral("SET SESSION sql_mode=\"REAL_AS_FLOAT\""),
                QStringLiteral("SET SESSION lock_wait_timeout=%1").arg(lockWaitSeconds),
                QStringLiteral("SET SESSION TRANSACTION READ ONLY")};
      return {QStringLiteral("SET SESSION sql_mode=\"REAL_AS_FLOAT\""),
              QStringLiteral("SET SESSION lock_wait_timeout=%1").arg(lockWaitSeconds)};
    case ssMSSQLServer:
      return {QStringLiteral("SET DATEFORMAT DMY")};
    case ssSQLite:
      // A reader leaves the journal mode to the writers: switching to WAL is a write.
      if (readOnly) return {QStringLiteral("PRAGMA busy_timeout=10000"), QStringLiteral("PRAGMA threads=4")};
      // WAL and a busy timeout let KVT and kvtimp use one file at the same time. Helper threads
      // sort the statistics' GROUP BY of millions of rows about a fifth faster; four leave cores
      // to a server shared with the mail server. An import writes a day in one transaction of
      // tens of megabytes: with the default cache of 2 MB SQLite writes its pages out one by one
      // all along the import, which cost a tenth of its time; 64 MB (taken only as pages are
      // used) hold a busy day until its commit.
      return {QStringLiteral("PRAGMA journal_mode=WAL"), QStringLiteral("PRAGMA synchronous=NORMAL"),
              QStringLiteral("PRAGMA busy_timeout=10000"), QStringLiteral("PRAGMA threads=4"),
              QStringLiteral("PRAGMA cache_size=-65536")};
    default:
      return {};
  }
}

QString SumIfSql(TSQLSyntax syntax, const QString& test, const QString& value) {
  switch (syntax) {
    case ssMySQL:
      return QStringLiteral("SUM(IF(%1,%2,0))").arg(test, value);
    case ssMSAccess:
      return QStringLiteral("SUM(Iif(%1,%2,0))").arg(test, value);
    default:
      return QStringLiteral("SUM(CASE WHEN %1 THEN %2 ELSE 0 END)").arg(test, value);
  }
}

QString QuotedSQLString(const QString& text, TSQLSyntax syntax) {
  QString escaped = text;
  if (syntax == ssMySQL) escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
  escaped.replace(QLatin1Char('\''), QLatin1String("''"));
  return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}

}  // namespace kvt
