/*
 * Builds the ranking SQL of the domain, user and IP statistics. The key fixed at construction
 * chooses the grouped expression and its result column, and direction picks recipient or sender
 * columns. AddConditions extends the base filter that BuildWhere renders for Statement with
 * result-code, local-domain and user-domain conditions. Statement also joins the domains table
 * when only local domains count. Two static statements list the distinct sending or receiving
 * domains.
 */
#include "reports/key_statistics_query.h"

namespace kvt {

TKeyStatisticsQuery::TKeyStatisticsQuery(TSQLSyntax syntax, TKey key)
    : TReportQuery(syntax, "lg", "smtp"), key_(key) {
  // Domain and user statistics count the server's sessions only; the IP window starts there.
  base.sessionType = TBaseFilter::TSessionType::Server;
}

QString TKeyStatisticsQuery::KeyExpression() const {
  // IP always uses the sender address, whatever the direction.
  const bool received = direction == TDirection::Received;
  switch (key_) {
    case TKey::Domain:
      return received ? QStringLiteral("lg_ToDomain") : QStringLiteral("lg_FromDomain");
    case TKey::User:
      return received ? QStringLiteral("lg_ToAccount") : QStringLiteral("lg_FromAccount");
    case TKey::IP:
      return QStringLiteral("lg_FromIP");
  }
  return {};
}

// These names are the result aliases in Statement, and MySQL groups by them.
QString TKeyStatisticsQuery::KeyColumn() const {
  switch (key_) {
    case TKey::Domain:
      return QStringLiteral("Dominio");
    case TKey::User:
      return QStringLiteral("Utente");
    case TKey::IP:
      return QStringLiteral("IP");
  }
  return {};
}

QStringList TKeyStatisticsQuery::Columns() const {
  return {KeyColumn(), "Conteggio", "Dimensione", "Durata", "Failed", "Succeeded"};
}

void TKeyStatisticsQuery::AddConditions(TWHEREStrings& where) const {
  TReportQuery::AddConditions(where);
  // No checked codes gives an empty condition, so every code passes.
  const QString codeCondition = CodeCondition("lg_Error", codes, syntax());
  if (!codeCondition.isEmpty()) where << codeCondition;
  const bool received = direction == TDirection::Received;
  // This join condition needs the domains table, which Statement adds to FROM under the same test;
  // the two tests must stay alike.
  if (key_ == TKey::Domain && onlyLocal)
    where << (received ? QStringLiteral("lg_ToDomain=domains.domainname")
                       : QStringLiteral("lg_FromDomain=domains.domainname"));
  if (key_ == TKey::User)
    where << (received ? QStringLiteral("lg_ToDomain=") : QStringLiteral("lg_FromDomain=")) + Quoted(domain);
}

QString TKeyStatisticsQuery::Statement() const {
  const QString k = KeyExpression();
  const QString as = QStringLiteral(" AS ") + KeyColumn() + QLatin1Char(',');
  const QString from = QStringLiteral("FROM smtp ") +
                       (key_ == TKey::Domain && onlyLocal ? QStringLiteral(",domains ") : QString()) + BuildWhere();
  switch (syntax()) {
    case ssMySQL:
      // For IP, this branch and the general one both group by the alias IP; they differ only in
      // writing the AS keywords.
      if (key_ == TKey::IP)
        return QStringLiteral("SELECT ") + k + as +
               QStringLiteral("Count(*) AS Conteggio,SUM(lg_Size)/1024 AS Dimensione,SUM(lg_Duration) AS Durata, "
                              "SUM(IF(lg_Error<>'OK',1,0)) AS Failed, SUM(IF(lg_Error='OK',1,0)) AS Succeeded ") +
               from + QStringLiteral(" GROUP BY IP ORDER BY Conteggio DESC");
      return QStringLiteral("SELECT ") + k + as +
             QStringLiteral("Count(*) AS Conteggio,SUM(lg_Size)/1024 Dimensione,SUM(lg_Duration) Durata, "
                            "SUM(IF(lg_Error<>'OK',1,0)) Failed, SUM(IF(lg_Error='OK',1,0)) Succeeded ") +
             from + QStringLiteral(" GROUP BY ") + KeyColumn() + QStringLiteral(" ORDER BY Conteggio DESC");
    case ssMSAccess:
      // Access repeats the key expression in GROUP BY and Count(*) in ORDER BY instead of the
      // aliases, and uses IiF for the conditional sums.
      return QStringLiteral("SELECT ") + k + as +
             QStringLiteral("Count(*) AS Conteggio,SUM(lg_Size)/1024 AS Dimensione,SUM(lg_Duration) AS Durata, "
                            "SUM(IiF(lg_Error<>'OK',1,0)) AS Failed, SUM(IiF(lg_Error='OK',1,0)) AS Succeeded ") +
             from + QStringLiteral(" GROUP BY ") + k + QStringLiteral(" ORDER BY Count(*) DESC");
    case ssMSSQLServer:
      // SQL Server groups by the expression but may order by the Conteggio alias.
      return QStringLiteral("SELECT ") + k + as +
             QStringLiteral("Count(*) AS Conteggio,SUM(lg_Size)/1024 AS Dimensione,SUM(lg_Duration) AS Durata, "
                            "SUM(CASE WHEN lg_Error<>'OK' THEN 1 ELSE 0 END) AS Failed, "
                            "SUM(CASE WHEN lg_Error='OK' THEN 1 ELSE 0 END) AS Succeeded ") +
             from + QStringLiteral(" GROUP BY ") + k + QStringLiteral(" ORDER BY Conteggio DESC");
    default:
      // MySQL's division keeps four decimals.
      return QStringLiteral("SELECT ") + k + as +
             QStringLiteral("Count(*) AS Conteggio,round(SUM(lg_Size)/1024.0,4) AS Dimensione,SUM(lg_Duration) AS "
                            "Durata, SUM(CASE WHEN lg_Error<>'OK' THEN 1 ELSE 0 END) AS Failed, "
                            "SUM(CASE WHEN lg_Error='OK' THEN 1 ELSE 0 END) AS Succeeded ") +
             from + QStringLiteral(" GROUP BY ") + k + QStringLiteral(" ORDER BY Conteggio DESC");
  }
}

QString TKeyStatisticsQuery::SentDomainsStatement() {
  // The sending side is sessions with lg_ClientSession 'Y'; empty domains and sessions with the
  // three listed codes are left out.
  return QStringLiteral(
      "SELECT DISTINCT lg_FromDomain FROM smtp WHERE lg_ClientSession='Y' AND lg_FromDomain<>'' AND "
      "NOT(lg_ERROR IN('DNSBL','TARP','WDNR'))ORDER BY lg_FromDomain");
}

QString TKeyStatisticsQuery::ReceivedDomainsStatement() {
  // The same list for the receiving side: lg_ClientSession 'N' and lg_ToDomain.
  return QStringLiteral(
      "SELECT DISTINCT lg_ToDomain FROM smtp WHERE lg_ClientSession='N' AND lg_ToDomain<>'' AND "
      "NOT(lg_ERROR IN('DNSBL','TARP','WDNR'))ORDER BY lg_ToDomain");
}

}  // namespace kvt
