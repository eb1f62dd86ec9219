/*
 * Builds the POP3 search statements over the pop3 table. The base class adds its date, IP, server
 * and session conditions, then this class adds an account or account group and the checked result
 * codes. BuildWhere joins all of them into the WHERE clause, which both the row SELECT and the
 * aggregate append.
 */
#include "reports/pop3_search_query.h"

#include "core/kvt_error.h"
#include "db/sql_dialect.h"
#include "reports/smtp_search_query.h"

namespace kvt {

namespace {

// SQLite divides integers exactly; the others give the fraction.
QString mailSizeExpression(TSQLSyntax syntax) {
  // With 1024.0, a 1536-byte message reads as 1.5 in SQLite; SQLite's integer division would give
  // 1.
  return syntax == ssSQLite ? QStringLiteral("pop_MsgSize/1024.0") : QStringLiteral("pop_MsgSize/1024");
}

}  // namespace

QString AccountGroupCondition(const QStringList& items, TSQLSyntax syntax) {
  QStringList parts;
  // Each account is compared whole with '=', so '*' in an item has no wildcard effect. The items
  // are ORed, so a session of any listed account passes.
  for (const QString& item : items) parts << QStringLiteral("pop_Account=") + QuotedSQLString(item, syntax);
  if (parts.isEmpty()) return {};
  return QLatin1Char('(') + parts.join(QStringLiteral(" OR ")) + QLatin1Char(')');
}

TPOP3SearchQuery::TPOP3SearchQuery(TSQLSyntax syntax) : TReportQuery(syntax, "pop", "pop3") {}

void TPOP3SearchQuery::AddConditions(TWHEREStrings& where) const {
  TReportQuery::AddConditions(where);
  // A group, even an empty one, wins over the typed account. An empty group adds no condition, and
  // the account field is then ignored.
  if (accountGroup) {
    const QString condition = AccountGroupCondition(*accountGroup, syntax());
    if (!condition.isEmpty()) where << condition;
  } else if (!account.trimmed().isEmpty()) {
    where << QStringLiteral("pop_Account=") + Quoted(account.trimmed());
  }
  const QString codeCondition = CodeCondition("pop_Error", codes, syntax());
  if (!codeCondition.isEmpty()) where << codeCondition;
}

QString TPOP3SearchQuery::SelectText() const {
  if (!HasStatements(syntax())) throw TError("Not implemented.");
  return QStringLiteral(
             "SELECT pop_FromIP,pop_Date,pop_Time,pop_Account,pop_Password,pop_AUTH,pop_RETR_Count,"
             "pop_RETR_Size,pop_DELE_Count,%1 AS MailSize, pop_MsgCount, pop_ClientSession, "
             "pop_Duration,pop_Error,pop_LogRows,pop_log FROM pop3 ")
      .arg(mailSizeExpression(syntax()));
}

// Goes through SelectText, so it throws the same error for a dialect without statements.
QString TPOP3SearchQuery::Statement() const { return SelectText() + BuildWhere(); }

QString TPOP3SearchQuery::AggregateStatement() const {
  // Sums pop_MsgSize in bytes under the name MailBytes, not the kB of the SELECT; ReadSearchTotals
  // converts that sum to kB.
  return SearchAggregateColumns(QStringLiteral("pop_MsgSize"), syntax()) + QStringLiteral("FROM pop3 ") +
         BuildWhere();
}

QString TPOP3SearchQuery::AccountListStatement() {
  return QStringLiteral("SELECT DISTINCT pop_Account FROM pop3 ORDER BY pop_Account");
}

}  // namespace kvt
