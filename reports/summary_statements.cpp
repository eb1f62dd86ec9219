#include "reports/summary_statements.h"

#include <utility>
#include <vector>

#include "db/sql_dialect.h"
#include "db/summary_tables.h"

namespace kvt {

namespace {

// The summed count of the rows passing test, in the dialect's form.
QString countIf(TSQLSyntax syntax, const QString& test) { return SumIfSql(syntax, test, QStringLiteral("sm_Count")); }

// Count(*) of the rows summed (the sum of count), in the type the engine gives Count(*).
QString rowCount(TSQLSyntax syntax, const char* count = "sm_Count") {
  switch (syntax) {
    case ssMySQL:
      return QStringLiteral("CAST(SUM(%1) AS SIGNED)").arg(QLatin1String(count));
    case ssMSSQLServer:
      return QStringLiteral("CAST(SUM(%1) AS int)").arg(QLatin1String(count));
    default:
      return QStringLiteral("SUM(%1)").arg(QLatin1String(count));
  }
}

// SUM(lg_Duration): a summary row's sum is NULL when none of its rows has a duration, so the
// sum of sums is NULL exactly when the log rows' SUM is.
QString durationSum(TSQLSyntax) { return QStringLiteral("SUM(sm_Duration)"); }

// The summary's conditions for the filters of base (the sender IP is the caller's).
TWHEREStrings commonConditions(TSQLSyntax syntax, const TBaseFilter& base, const QString& table) {
  TReportQuery summary(syntax, QStringLiteral("sm"), table);
  summary.base = base;
  summary.base.ip.clear();
  TWHEREStrings where;
  summary.AddConditions(where);
  return where;
}

// One part of a statement's rows: a table and the days read from it.
struct TArm {
  QString table;
  TBaseFilter days;
};

// The range of base split in parts: each run of sealed months inside it from the rollup table,
// the days before, between and after from the day table. One part (the day table over the whole
// range) without sealed months in it.
std::vector<TArm> arms(const TBaseFilter& base, const QList<QDate>& sealedMonths, const QString& dayTable,
                       const QString& rollupTable) {
  std::vector<std::pair<QDate, QDate>> runs;
  for (const QDate& month : sealedMonths) {
    const QDate last = month.addMonths(1).addDays(-1);
    if ((base.fromChecked && month < base.from) || (base.toChecked && last > base.to)) continue;
    if (!runs.empty() && runs.back().second.addDays(1) == month)
      runs.back().second = last;
    else
      runs.emplace_back(month, last);
  }
  const auto part = [&](const QString& table, bool fromChecked, const QDate& from, bool toChecked, const QDate& to) {
    TArm arm{table, base};
    arm.days.fromChecked = fromChecked;
    arm.days.from = from;
    arm.days.toChecked = toChecked;
    arm.days.to = to;
    return arm;
  };
  std::vector<TArm> result;
  bool fromChecked = base.fromChecked;
  QDate from = base.from;
  for (const auto& [first, last] : runs) {
    if (!fromChecked || from < first) result.push_back(part(dayTable, fromChecked, from, true, first.addDays(-1)));
    result.push_back(part(rollupTable, true, first, true, last));
    fromChecked = true;
    from = last.addDays(1);
  }
  if (runs.empty() || !base.toChecked || from <= base.to)
    result.push_back(part(dayTable, fromChecked, from, base.toChecked, base.to));
  return result;
}

// "<dayTable> <where>" when the day table alone answers, else the parts' rows (columns) as one
// table of the day table's name: "(SELECT ... UNION ALL SELECT ...) <dayTable>". where gives the
// conditions of a part's days and table.
QString source(const QString& dayTable, const std::vector<TArm>& parts, const QString& columns,
               const std::function<TWHEREStrings(const TBaseFilter&, const QString&)>& where) {
  if (parts.size() == 1 && parts.front().table == dayTable)
    return dayTable + QLatin1Char(' ') + where(parts.front().days, dayTable).WhereClause();
  QStringList selects;
  for (const TArm& arm : parts)
    selects << QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM ") + arm.table + QLatin1Char(' ') +
                   where(arm.days, arm.table).WhereClause();
  // The day table's name: the outer statement reads the columns as it would there.
  return QStringLiteral("(") + selects.join(QStringLiteral(" UNION ALL ")) + QStringLiteral(") ") + dayTable;
}

QString groupedBy(TSQLSyntax syntax, const QString& alias, const QString& expression) {
  switch (syntax) {
    case ssMySQL:
      return QStringLiteral("GROUP BY ") + alias;
    case ssSQLite:
      return QStringLiteral(" GROUP BY ") + alias;
    default:
      return QStringLiteral("GROUP BY ") + expression;
  }
}

}  // namespace

QString SummaryStatement(const TGlobalStatisticsQuery& query, const QList<QDate>& sealedMonths) {
  if (!query.base.ip.isEmpty()) return {};
  const TSQLSyntax s = query.syntax();
  // Two steps: the counts per day (and hour) in the order of the summary's key, then the slot of
  // each and the slots' sums, so the slot expression runs once per day instead of once per row.
  const bool hours = query.groupBy == TGroupBy::Hour;
  QString inner = QStringLiteral("SELECT sm_Date AS d,") + (hours ? QStringLiteral("sm_Hour AS h,") : QString()) +
                  QStringLiteral("SUM(sm_Count) AS n,") + countIf(s, "sm_Error='OK'") + QStringLiteral(" AS ok,") +
                  countIf(s, "sm_Error<>'OK'") + QStringLiteral(" AS failed,");
  for (const QString& code : TGlobalStatisticsQuery::CountedCodes())
    inner += countIf(s, QStringLiteral("sm_Error='%1'").arg(code)) + QStringLiteral(" AS c_%1,").arg(code);
  const QString table = QString::fromLatin1(summary::kHourTable);
  // Sealed months from the days' rollup, unless the slot is the hour.
  const std::vector<TArm> parts =
      arms(query.base, hours ? QList<QDate>{} : sealedMonths, table, QString::fromLatin1(summary::kDailyTable));
  inner += QStringLiteral("SUM(sm_Size) AS size FROM ") +
           source(table, parts, QStringLiteral("sm_Date,sm_Error,sm_Count,sm_Size"),
                  [s](const TBaseFilter& days, const QString& from) { return commonConditions(s, days, from); }) +
           (hours ? QStringLiteral(" GROUP BY sm_Date,sm_Hour") : QStringLiteral(" GROUP BY sm_Date"));

  const QString slot = query.SlotExpression(QStringLiteral("d"), hours ? QStringLiteral("h") : QStringLiteral("0"));
  QString sql = QStringLiteral("SELECT ") + slot + QStringLiteral(" AS Tempo,") + rowCount(s, "n") +
                QStringLiteral(" AS Processed,SUM(ok) AS Succeeded,");
  if (s == ssSQLite)
    sql += QStringLiteral("SUM(failed)*100.0/SUM(n) AS PercSuccessed,");
  else
    sql += QStringLiteral("SUM(failed)/SUM(n)*100 AS PercSuccessed,");
  for (const QString& code : TGlobalStatisticsQuery::CountedCodes())
    sql += QStringLiteral("SUM(c_%1) AS %1,").arg(code);
  switch (s) {
    case ssMSSQLServer:
      sql += QStringLiteral("SUM(size)/1024.00 AS MailSize ");
      break;
    case ssSQLite:
      sql += QStringLiteral("round(SUM(size)/1024.0,4) AS MailSize ");
      break;
    default:
      sql += QStringLiteral("SUM(size)/1024 AS MailSize ");
  }
  sql += QStringLiteral("FROM (") + inner + QStringLiteral(") days ");
  return sql + groupedBy(s, QStringLiteral("Tempo"), slot);
}

QString SummaryStatement(const TDurationQuery& query, const QList<QDate>& sealedMonths) {
  if (!query.base.ip.isEmpty()) return {};
  const TSQLSyntax s = query.syntax();
  const QString count = s == ssMSAccess ? QStringLiteral("Iif(SUM(sm_DurationCount)=0,Null,SUM(sm_DurationCount))")
                                        : QStringLiteral("NULLIF(SUM(sm_DurationCount),0)");
  QString sql = QStringLiteral("SELECT sm_Error AS lg_Error,") + rowCount(s) +
                QStringLiteral(" AS MailCount, MIN(sm_MinDuration) AS MinDuration,MAX(sm_MaxDuration) AS MaxDuration,");
  switch (s) {
    case ssMySQL:
    case ssMSAccess:
      // MySQL's AVG of integers is their decimal sum divided by their count: four decimals, rounded.
      sql += QStringLiteral("SUM(sm_Duration)/") + count + QStringLiteral(" AS AvgDuration,ROUND(") + durationSum(s) +
             QStringLiteral(") AS SumDuration,SUM(sm_Size)/1048576 AS SumSize ");
      break;
    case ssMSSQLServer:
      // AVG of an integer column is an integer there.
      sql += QStringLiteral("SUM(sm_Duration)/") + count + QStringLiteral(" AS AvgDuration,ROUND(") + durationSum(s) +
             QStringLiteral(",0) AS SumDuration,SUM(sm_Size)/1048576.00 AS SumSize ");
      break;
    default:
      // SQLite's AVG divides the sum as a real number by the count.
      sql += QStringLiteral("round(CAST(SUM(sm_Duration) AS REAL)/") + count + QStringLiteral(",4) AS AvgDuration,") +
             durationSum(s) + QStringLiteral(" AS SumDuration,round(SUM(sm_Size)/1048576.0,4) AS SumSize ");
  }
  const QString table = QString::fromLatin1(summary::kHourTable);
  const std::vector<TArm> parts = arms(query.base, sealedMonths, table, QString::fromLatin1(summary::kDailyTable));
  // MySQL returns the groups in the order of the code's enum; a UNION makes the column a text.
  const bool rank = s == ssMySQL && parts.size() > 1;
  const QString from = source(
      table, parts,
      QStringLiteral("sm_Error,sm_Count,sm_Size,sm_Duration,sm_DurationCount,sm_MinDuration,sm_MaxDuration") +
          (rank ? QStringLiteral(",sm_Error+0 AS sm_ErrorRank") : QString()),
      [s](const TBaseFilter& days, const QString& table) { return commonConditions(s, days, table); });
  return sql + QStringLiteral("FROM ") + from + (!from.endsWith(QLatin1Char(' ')) ? QStringLiteral(" ") : QString()) +
         QStringLiteral("GROUP BY sm_Error") + (rank ? QStringLiteral(" ORDER BY MIN(sm_ErrorRank)") : QString());
}

QString SummaryStatement(const TKeyStatisticsQuery& query, const QList<QDate>& sealedMonths) {
  using TKey = TKeyStatisticsQuery::TKey;
  const TKey key = query.key();
  if (!query.base.ip.isEmpty() && key != TKey::IP) return {};
  const TSQLSyntax s = query.syntax();
  const bool received = query.direction == TKeyStatisticsQuery::TDirection::Received;
  const QString direction = received ? QStringLiteral("sm_Direction='R'") : QStringLiteral("sm_Direction='S'");

  QString table;
  QString keyColumn;
  QString rollup;
  switch (key) {
    case TKey::Domain:
      table = QString::fromLatin1(summary::kDomainTable);
      keyColumn = QStringLiteral("sm_Domain");
      rollup = QString::fromLatin1(summary::kDomainMonthTable);
      break;
    case TKey::User:
      table = QString::fromLatin1(summary::kAccountTable);
      keyColumn = QStringLiteral("sm_Account");
      rollup = QString::fromLatin1(summary::kAccountMonthTable);
      break;
    case TKey::IP:
      table = QString::fromLatin1(summary::kIpTable);
      keyColumn = QStringLiteral("sm_IP");
      rollup = QString::fromLatin1(summary::kIpMonthTable);
      break;
  }
  const auto conditions = [&](const TBaseFilter& days, const QString& from) {
    TWHEREStrings where = commonConditions(s, days, from);
    if (key == TKey::IP && !query.base.ip.isEmpty()) {
      // The sender IP is the summary's key: the same test as on the log rows.
      if (query.base.ip.contains(QLatin1Char('*'))) {
        QString pattern = query.base.ip;
        pattern.replace(QLatin1Char('*'), QLatin1Char('%'));
        where << QStringLiteral("sm_IP LIKE %1").arg(query.Quoted(pattern));
      } else {
        where << QStringLiteral("sm_IP=%1").arg(query.Quoted(query.base.ip));
      }
    }
    const QString codes = CodeCondition(QStringLiteral("sm_Error"), query.codes, s);
    if (!codes.isEmpty()) where << codes;
    if (key != TKey::IP) where << direction;
    if (key == TKey::User) where << QStringLiteral("sm_Domain=") + query.Quoted(query.domain);
    return where;
  };
  const bool local = key == TKey::Domain && query.onlyLocal;
  const std::vector<TArm> parts = arms(query.base, sealedMonths, table, rollup);
  QString from;
  if (parts.size() == 1 && parts.front().table == table) {
    TWHEREStrings where = conditions(query.base, table);
    if (local) where << QStringLiteral("sm_Domain=domains.domainname");
    from = QStringLiteral("FROM ") + table + (local ? QStringLiteral(",domains ") : QStringLiteral(" ")) +
           where.WhereClause();
  } else {
    from = QStringLiteral("FROM ") +
           source(table, parts, keyColumn + QStringLiteral(",sm_Error,sm_Count,sm_Size,sm_Duration"), conditions) +
           (local ? QStringLiteral(",domains WHERE sm_Domain=domains.domainname") : QStringLiteral(" "));
  }
  QString size;
  switch (s) {
    case ssSQLite:
      size = QStringLiteral("round(SUM(sm_Size)/1024.0,4)");
      break;
    default:
      size = QStringLiteral("SUM(sm_Size)/1024");
  }
  const QString select = QStringLiteral("SELECT ") + keyColumn + QStringLiteral(" AS ") + query.KeyColumn() +
                         QLatin1Char(',') + rowCount(s) + QStringLiteral(" AS Conteggio,") + size +
                         QStringLiteral(" AS Dimensione,") + durationSum(s) + QStringLiteral(" AS Durata, ") +
                         countIf(s, "sm_Error<>'OK'") + QStringLiteral(" AS Failed, ") + countIf(s, "sm_Error='OK'") +
                         QStringLiteral(" AS Succeeded ");
  const QString grouped = s == ssMySQL || s == ssSQLite ? query.KeyColumn() : keyColumn;
  QString order = s == ssMSAccess ? QStringLiteral(" ORDER BY SUM(sm_Count) DESC")
                                  : QStringLiteral(" ORDER BY Conteggio DESC");
  // SQLite gives the log rows' equal counts in descending key order (its sorter returns ties in
  // the reverse of the ascending groups it is fed); read in the order of the IP key it would give
  // them ascending: said outright, so both print alike.
  if (s == ssSQLite && key == TKey::IP) order += QStringLiteral(",") + query.KeyColumn() + QStringLiteral(" DESC");
  return select + from + QStringLiteral(" GROUP BY ") + grouped + order;
}

TSummaryStatementBuilder SummaryStatementBuilder(const TReportQuery& query) {
  if (const auto* global = dynamic_cast<const TGlobalStatisticsQuery*>(&query))
    return [q = *global](const QList<QDate>& months) { return SummaryStatement(q, months); };
  if (const auto* duration = dynamic_cast<const TDurationQuery*>(&query))
    return [q = *duration](const QList<QDate>& months) { return SummaryStatement(q, months); };
  if (const auto* keys = dynamic_cast<const TKeyStatisticsQuery*>(&query))
    return [q = *keys](const QList<QDate>& months) { return SummaryStatement(q, months); };
  return [](const QList<QDate>&) { return QString(); };
}

}  // namespace kvt
