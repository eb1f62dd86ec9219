/*
 * Builds the global statistics SQL for each dialect. Each row is one time slot with the session
 * count, the OK count, a percentage over the non-OK count, one count per listed result code and
 * the size in kB. The one-argument SlotExpression picks the dialect's hour expression and passes
 * it, with lg_Date, to the two-argument form. That form turns hour, day, week or month grouping
 * into a slot key, and Statement wraps the key with the aggregates and the base WHERE. CodeShare
 * and CodeCellText turn a code count into the percentage text of a cell.
 */
#include "reports/global_statistics_query.h"

#include <cmath>

#include "db/sql_dialect.h"

namespace kvt {

namespace {

// "SUM(IF(lg_Error='<code>',1,0))" in the dialect's form.
QString countIf(TSQLSyntax syntax, const QString& test) { return SumIfSql(syntax, test, QStringLiteral("1")); }

}  // namespace

TGlobalStatisticsQuery::TGlobalStatisticsQuery(TSQLSyntax syntax) : TReportQuery(syntax, "lg", "smtp") {
  base.fromChecked = false;
}

const QStringList& TGlobalStatisticsQuery::CountedCodes() {
  // Statement emits one column per code in this order; GridColumns and SeriesColumns use other
  // orders and leave out PercSuccessed.
  static const QStringList codes{"ANA", "AV", "DBF", "DNSBL", "SDME", "SCAN", "TARP",
                                 "UNK", "WDNR", "CNC", "CA", "ERROR"};
  return codes;
}

const QStringList& TGlobalStatisticsQuery::GridColumns() {
  static const QStringList columns{"Tempo", "Processed", "Succeeded", "ANA",  "AV",  "DBF",   "DNSBL",   "SDME",
                                   "TARP",  "UNK",       "CA",        "SCAN", "WDNR", "CNC", "ERROR", "MailSize"};
  return columns;
}

const QStringList& TGlobalStatisticsQuery::SeriesColumns() {
  static const QStringList columns{"Processed", "Succeeded", "DNSBL", "ANA", "AV",  "DBF", "SDME",  "SCAN",
                                   "TARP",      "WDNR",      "UNK",   "CNC", "CA",  "ERROR", "MailSize"};
  return columns;
}

QString TGlobalStatisticsQuery::SlotExpression() const {
  switch (syntax()) {
    case ssMySQL:
      return SlotExpression(QStringLiteral("lg_Date"), QStringLiteral("HOUR(lg_Time)"));
    case ssMSAccess:
      return SlotExpression(QStringLiteral("lg_Date"), QStringLiteral("Hour(lg_Time)"));
    case ssMSSQLServer:
      return SlotExpression(QStringLiteral("lg_Date"), QStringLiteral("DATEPART(hour,lg_Time)"));
    default:
      // SQLite reads the hour from the first two characters of the time text.
      return SlotExpression(QStringLiteral("lg_Date"), QStringLiteral("CAST(substr(lg_Time,1,2) AS INTEGER)"));
  }
}

QString TGlobalStatisticsQuery::SlotExpression(const QString& day, const QString& hour) const {
  switch (groupBy) {
    case TGroupBy::Hour:
      switch (syntax()) {
        case ssMySQL:
          // TO_DAYS minus 693959 gives the day number from 30 December 1899, and the hour adds a
          // day fraction: hour 6 adds 0.25.
          return QStringLiteral("truncate(%1/24+TO_DAYS(%2)-693959,14)").arg(hour, day);
        case ssMSAccess:
          // Access adds the same day fraction to the date value.
          return QStringLiteral("%2+%1/24").arg(hour, day);
        case ssMSSQLServer:
          return QStringLiteral("DATEADD(hour,%1,%2)").arg(hour, day);
        default:
          // MySQL's day number from 30 December 1899; its division keeps four decimals.
          return QStringLiteral("(julianday(%2)-2415018.5+round(%1/24.0,4))").arg(hour, day);
      }
    case TGroupBy::Day:
      return day;
    case TGroupBy::Week:
      // The year and the Sunday-based week of MySQL's YEARWEEK (week 1 holds the year's first
      // Sunday; the days before it belong to the last week of the year before).
      switch (syntax()) {
        case ssMySQL:
          return QStringLiteral("YEARWEEK(%1)").arg(day);
        case ssMSAccess:
          // Weekday counts Sunday as 1, so date−Weekday+1 is the week's Sunday. The doubled
          // backslash becomes Access's integer division: a Sunday on day 8 of its year gives
          // (8−1)\7+1 = 2.
          return QStringLiteral("(Year(%1-Weekday(%1)+1)*100+(DatePart('y',%1-Weekday(%1)+1)-1)\\7+1)").arg(day);
        case ssMSSQLServer:
          // The difference in days from a Sunday, modulo 7, steps back to the week's Sunday; its
          // year and day of year then form the key as in Access.
          return QStringLiteral(
                     "(DATEPART(year,DATEADD(day,-(DATEDIFF(day,'19000107',%1)%7),%1))*100+"
                     "(DATEPART(dayofyear,DATEADD(day,-(DATEDIFF(day,'19000107',%1)%7),%1))-1)/7+1)")
              .arg(day);
        default:
          // Going back 6 days and then forward to the next Sunday lands on the Sunday on or before
          // the date: a Wednesday moves to a Thursday, then to the Sunday three days before the
          // Wednesday.
          return QStringLiteral(
                     "(CAST(strftime('%Y',%1,'-6 days','weekday 0') AS INTEGER)*100+"
                     "(CAST(strftime('%j',%1,'-6 days','weekday 0') AS INTEGER)-1)/7+1)")
              .arg(day);
      }
    case TGroupBy::Month:
      switch (syntax()) {
        case ssMySQL:
        case ssMSAccess:
          // A year Y and month 3 give the key Y*100+3, which sorts as a number.
          return QStringLiteral("(Year(%1)*100+Month(%1))").arg(day);
        case ssMSSQLServer:
          return QStringLiteral("(DATEPART(year,%1)*100+DATEPART(month,%1))").arg(day);
        default:
          return QStringLiteral("CAST(strftime('%Y%m',%1) AS INTEGER)").arg(day);
      }
  }
  return {};
}

QString TGlobalStatisticsQuery::Statement() const {
  const TSQLSyntax s = syntax();
  const QString k = SlotExpression();
  QString sql = QStringLiteral("SELECT ") + k + QStringLiteral(" AS Tempo,Count(*) AS Processed,") +
                countIf(s, "lg_Error='OK'") + QStringLiteral(" AS Succeeded,");
  // SQLite divides integers without a fraction, so 3 failures of 4 would give 0; the 100.0 factor
  // gives 75.0.
  if (s == ssSQLite)  // a real division
    sql += countIf(s, "lg_Error<>'OK'") + QStringLiteral("*100.0/Count(*) AS PercSuccessed,");
  else
    sql += countIf(s, "lg_Error<>'OK'") + QStringLiteral("/Count(*)*100 AS PercSuccessed,");
  for (const QString& code : CountedCodes())
    sql += countIf(s, QStringLiteral("lg_Error='%1'").arg(code)) + QStringLiteral(" AS %1,").arg(code);
  switch (s) {
    case ssMSSQLServer:
      // The decimal divisor keeps SQL Server's division from truncating kB.
      sql += QStringLiteral("SUM(lg_Size)/1024.00 AS MailSize ");
      break;
    case ssSQLite:
      sql += QStringLiteral("round(SUM(lg_Size)/1024.0,4) AS MailSize ");
      break;
    default:
      sql += QStringLiteral("SUM(lg_Size)/1024 AS MailSize ");
  }
  sql += QStringLiteral("FROM smtp ") + BuildWhere();
  // MySQL and SQLite group by the Tempo alias; the other dialects repeat the slot expression in
  // GROUP BY.
  switch (s) {
    case ssMySQL:
      return sql + QStringLiteral("GROUP BY Tempo");
    case ssSQLite:
      return sql + QStringLiteral(" GROUP BY Tempo");
    default:
      return sql + QStringLiteral("GROUP BY ") + k;
  }
}

// nearbyint in the default rounding mode sends halves to the even neighbour: 1 of 8 gives 12.5,
// which becomes 12, and 3 of 8 gives 37.5, which becomes 38.
int CodeShare(double value, double processed) {
  if (processed == 0) return -1;
  return static_cast<int>(std::nearbyint(value / processed * 100.0));
}

// 3 of 8 in percentage mode gives "38 %"; with Processed 0 the cell shows "#".
QString CodeCellText(double value, double processed, bool percentage) {
  if (!percentage) return CountText(value);
  const int share = CodeShare(value, processed);
  return share < 0 ? QStringLiteral("#") : CountText(share) + QStringLiteral(" %");
}

}  // namespace kvt
