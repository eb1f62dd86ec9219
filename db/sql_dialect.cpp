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

QString QuotedSQLString(const QString& text, TSQLSyntax syntax) {
  QString escaped = text;
  if (syntax == ssMySQL) escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
  escaped.replace(QLatin1Char('\''), QLatin1String("''"));
  return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}

}  // namespace kvt
