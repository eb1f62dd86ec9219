/*
 * Builds the duration report's SQL for the configured dialect: per lg_Error value it counts the
 * smtp sessions and takes the minimum, maximum, average and rounded total of lg_Duration and the
 * total lg_Size in MB, filtered by the base class's WHERE text.
 */
#include "reports/duration_query.h"

namespace kvt {

TDurationQuery::TDurationQuery(TSQLSyntax syntax) : TReportQuery(syntax, "lg", "smtp") {}

const QStringList& TDurationQuery::Columns() {
  // Same names and order as the SELECT's aliases in every dialect.
  static const QStringList columns{"lg_Error",    "MailCount",   "MinDuration", "MaxDuration",
                                   "AvgDuration", "SumDuration", "SumSize"};
  return columns;
}

QString TDurationQuery::Statement() const {
  QString select;
  switch (syntax()) {
    case ssMySQL:
    case ssMSAccess:
      // Dividing by 1048576 (1024 × 1024) turns bytes into MB.
      select = QStringLiteral(
          "SELECT lg_Error,COUNT(*) AS MailCount, MIN(lg_Duration) AS MinDuration,MAX(lg_Duration) AS "
          "MaxDuration,AVG(lg_Duration) AS AvgDuration,ROUND(SUM(lg_Duration)) AS SumDuration,SUM(lg_Size)/1048576 "
          "AS SumSize FROM smtp ");
      break;
    case ssMSSQLServer:
      // The decimal divisor keeps SQL Server from truncating an integer division.
      select = QStringLiteral(
          "SELECT lg_Error,COUNT(*) AS MailCount, MIN(lg_Duration) AS MinDuration,MAX(lg_Duration) AS "
          "MaxDuration,AVG(lg_Duration) AS AvgDuration,ROUND(SUM(lg_Duration),0) AS SumDuration,"
          "SUM(lg_Size)/1048576.00 AS SumSize FROM smtp ");
      break;
    default:
      // MySQL's averages and divisions keep four decimals.
      select = QStringLiteral(
          "SELECT lg_Error,COUNT(*) AS MailCount, MIN(lg_Duration) AS MinDuration,MAX(lg_Duration) AS "
          "MaxDuration,round(AVG(lg_Duration),4) AS AvgDuration,SUM(lg_Duration) AS SumDuration,"
          "round(SUM(lg_Size)/1048576.0,4) AS SumSize FROM smtp ");
  }
  const QString where = BuildWhere();
  // Only SQLite with a non-empty filter gets a space before GROUP BY; otherwise GROUP BY follows
  // the filter text directly.
  return select + where + (syntax() == ssSQLite && !where.isEmpty() ? QStringLiteral(" ") : QString()) +
         QStringLiteral("GROUP BY lg_Error");
}

}  // namespace kvt
