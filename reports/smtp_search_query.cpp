/*
 * Builds the SMTP search statements over the smtp table and reads the count and byte total that
 * its aggregate returns. TSMTPSearchQuery adds sender, recipient, message-ID and result-code
 * conditions after the base class's common ones. Statement and AggregateStatement append the same
 * BuildWhere, so the row list and its totals cover the same rows. SearchAggregateColumns names the
 * two aggregate columns, and ReadSearchTotals reads them back by position: count first, bytes
 * second.
 */
#include "reports/smtp_search_query.h"

#include "db/sql_dialect.h"
#include "reports/decimal_text.h"

namespace kvt {

TSearchTotals ReadSearchTotals(const TQueryResult& result) {
  TSearchTotals totals;
  // No row, or fewer than two columns, leaves every total at zero.
  if (result.rows.empty() || result.rows.front().size() < 2) return totals;
  // Both values are read through their decimal text, rounded to whole numbers.
  totals.FoundRows = RoundedDecimal(result.rows.front().at(0), 0).toLongLong();
  totals.MailBytes = RoundedDecimal(result.rows.front().at(1), 0).toLongLong();
  // The kB size comes from the bytes: 1536 bytes give 1.5.
  totals.MailSize = double(totals.MailBytes) / 1024.0;
  return totals;
}

// Two decimals of kB, taken from the byte sum rather than from MailSize.
QString TSearchTotals::MailSizeText() const { return LocaleNumberText(BytesAsUnits(MailBytes, 1024, 2)); }

QString SearchAggregateColumns(const QString& sizeColumn, TSQLSyntax syntax) {
  // SQL Server sums an int column as int, which overflows past 2 GB.
  const QString bytes = syntax == ssMSSQLServer ? QStringLiteral("CAST(%1 AS BIGINT)").arg(sizeColumn) : sizeColumn;
  // Ends with a space so that "FROM ..." can be appended directly.
  return QStringLiteral("SELECT COUNT(*) AS FoundRows,SUM(%1) AS MailBytes ").arg(bytes);
}

QString GroupCondition(const QStringList& items, const QString& domainColumn, const QString& accountColumn,
                       TSQLSyntax syntax) {
  QStringList parts;
  for (const QString& item : items) {
    const qsizetype at = item.indexOf(QLatin1Char('@'));
    const QString account = at > 0 ? item.left(at) : QString();
    const QString domain = at >= 0 ? item.mid(at + 1) : item;
    const QString domainTest = domainColumn + QLatin1Char('=') + QuotedSQLString(domain, syntax);
    const QString accountTest = accountColumn + QLatin1Char('=') + QuotedSQLString(account, syntax);
    if (account.isEmpty())
      parts << domainTest;
    else if (!domain.isEmpty())
      parts << QLatin1Char('(') + domainTest + QStringLiteral(" AND ") + accountTest + QLatin1Char(')');
    else
      parts << accountTest;
  }
  if (parts.isEmpty()) return {};
  // The ORed items are wrapped in parentheses so the group stays one term among the ANDed
  // conditions.
  return QLatin1Char('(') + parts.join(QStringLiteral(" OR ")) + QLatin1Char(')');
}

TSMTPSearchQuery::TSMTPSearchQuery(TSQLSyntax syntax) : TReportQuery(syntax, "lg", "smtp") {}

void TSMTPSearchQuery::AddConditions(TWHEREStrings& where) const {
  TReportQuery::AddConditions(where);
  // Drops empty conditions, such as those from an empty group or when no code is checked.
  const auto add = [&where](const QString& condition) {
    if (!condition.isEmpty()) where << condition;
  };
  const auto equals = [this](const char* column, const QString& value) {
    return QString::fromLatin1(column) + QLatin1Char('=') + Quoted(value);
  };
  // The null sender wins over any group or typed sender and requires both sender fields to be
  // empty.
  if (nullFrom) {
    where << QStringLiteral("lg_FromAccount='' AND lg_FromDomain=''");
  } else if (fromGroup) {
    // A group, even an empty one, replaces the typed sender fields.
    add(GroupCondition(*fromGroup, "lg_FromDomain", "lg_FromAccount", syntax()));
  } else {
    if (!fromDomain.trimmed().isEmpty()) where << equals("lg_FromDomain", fromDomain.trimmed());
    if (!fromAccount.trimmed().isEmpty()) where << equals("lg_FromAccount", fromAccount.trimmed());
  }
  // The same rule holds for recipients: a group replaces the typed account and domain.
  if (toGroup) {
    add(GroupCondition(*toGroup, "lg_ToDomain", "lg_ToAccount", syntax()));
  } else {
    if (!toAccount.trimmed().isEmpty()) where << equals("lg_ToAccount", toAccount.trimmed());
    if (!toDomain.trimmed().isEmpty()) where << equals("lg_ToDomain", toDomain.trimmed());
  }
  // The message ID matches as a prefix: "abc" becomes LIKE 'abc%'. A '%' or '_' typed by the user
  // keeps its LIKE meaning.
  if (!messageID.trimmed().isEmpty())
    where << QStringLiteral("lg_MessageID LIKE ") + Quoted(messageID.trimmed() + QLatin1Char('%'));
  add(CodeCondition("lg_Error", codes, syntax()));
}

QString TSMTPSearchQuery::SelectText() const {
  // Each dialect joins account, '@' and domain with its own concatenation syntax, adding '@' only
  // when the domain isn't empty. SQL Server and SQLite divide by a decimal literal so the kB value
  // keeps its fraction.
  switch (syntax()) {
    case ssMySQL:
      return QStringLiteral(
          "SELECT lg_FromIP,lg_Date,lg_Time,lg_FromDomain,lg_ToDomain,"
          "CONCAT(lg_FromAccount,IF(lg_FromDomain<>'','@',''),lg_FromDomain) AS MailFrom,"
          "CONCAT(lg_ToAccount,IF(lg_ToDomain<>'','@',''),lg_ToDomain) AS MailTo,lg_Size/1024 MailSize, "
          "lg_ClientSession, lg_Duration,lg_MessageID,lg_Error,lg_logRows,lg_log FROM smtp ");
    case ssMSAccess:
      return QStringLiteral(
          "SELECT lg_FromIP,lg_Date,lg_Time,lg_FromDomain,lg_ToDomain,"
          "lg_FromAccount & iif(lg_FromDomain<>'','@','') & lg_FromDomain AS MailFrom,"
          "lg_ToAccount & iif(lg_ToDomain<>'','@','') & lg_ToDomain AS MailTo,lg_Size/1024 AS MailSize, "
          "lg_ClientSession, lg_Duration,lg_MessageID,lg_Error,lg_logRows,lg_log FROM smtp ");
    case ssMSSQLServer:
      return QStringLiteral(
          "SELECT lg_FromIP,lg_Date,lg_Time,lg_FromDomain,lg_ToDomain,"
          "lg_FromAccount + CASE WHEN lg_FromDomain<>'' THEN '@' ELSE '' END + lg_FromDomain AS MailFrom,"
          "lg_ToAccount + CASE WHEN lg_ToDomain<>'' THEN '@' ELSE '' END + lg_ToDomain AS MailTo,"
          "lg_Size/1024.00 AS MailSize, lg_ClientSession, lg_Duration,lg_MessageID,lg_Error,lg_logRows,lg_log "
          "FROM smtp ");
    case ssSQLite:
      return QStringLiteral(
          "SELECT lg_FromIP,lg_Date,lg_Time,lg_FromDomain,lg_ToDomain,"
          "lg_FromAccount||CASE WHEN lg_FromDomain<>'' THEN '@' ELSE '' END||lg_FromDomain AS MailFrom,"
          "lg_ToAccount||CASE WHEN lg_ToDomain<>'' THEN '@' ELSE '' END||lg_ToDomain AS MailTo,"
          "lg_Size/1024.0 AS MailSize, lg_ClientSession, lg_Duration,lg_MessageID,lg_Error,lg_logRows,lg_log "
          "FROM smtp ");
  }
  // A dialect outside these four gives an empty SELECT.
  return {};
}

QString TSMTPSearchQuery::Statement() const { return SelectText() + BuildWhere(); }

QString TSMTPSearchQuery::AggregateStatement() const {
  return SearchAggregateColumns(QStringLiteral("lg_Size"), syntax()) + QStringLiteral("FROM smtp ") + BuildWhere();
}

// The column is spliced in unquoted, so it must be a column name of smtp.
QString TSMTPSearchQuery::PickListStatement(const QString& column) {
  return QStringLiteral("SELECT DISTINCT %1 FROM smtp ORDER BY %1").arg(column);
}

}  // namespace kvt
