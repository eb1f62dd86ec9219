#include "reports/summary_statements.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "core/value_encoders.h"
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
  QString extra;  // a further condition ("" none)
};

QString DayLiteral(TSQLSyntax syntax, const QDate& day) {
  return QString::fromStdString(DateLiteral(EncodeDate(day.year(), day.month(), day.day()), syntax));
}

QString DayList(TSQLSyntax syntax, const TRawDays& raw) {
  QStringList literals;
  for (const QDate& day : raw.days) literals << DayLiteral(syntax, day);
  for (const QString& value : raw.unreadable) literals << QuotedSQLString(value, syntax);
  return literals.join(QLatin1Char(','));
}

// Which summary a statement reads: the raw rows of a day are made into rows of its columns.
enum class TRowsOf { Hours, Accounts, IPs };

// The smtp rows of days as rows of a summary table's columns (one per row, sm_Count 1; the
// account and domain summaries: one per direction), under the name smtp_raw: the day table's
// conditions and sums read them as they read the summary rows, so the rows of days the summaries
// do not hold are added to the sums of the others in the same statement.
QString RawRowsTable(TSQLSyntax syntax, TRowsOf rows, const TRawDays& days) {
  const QString where = QStringLiteral(" FROM smtp WHERE lg_Date IN (") + DayList(syntax, days) + QLatin1Char(')');
  const QString common = QStringLiteral("lg_Server AS sm_Server,lg_ClientSession AS sm_ClientSession,lg_Error AS "
                                        "sm_Error,1 AS sm_Count,lg_Size AS sm_Size,lg_Duration AS sm_Duration");
  QString select;
  switch (rows) {
    case TRowsOf::Hours:
      select = QStringLiteral("SELECT lg_Date AS sm_Date,") + HourOfTimeSql(syntax, QStringLiteral("lg_Time")) +
               QStringLiteral(" AS sm_Hour,") + common +
               QStringLiteral(",CASE WHEN lg_Duration IS NULL THEN 0 ELSE 1 END AS sm_DurationCount,lg_Duration AS "
                              "sm_MinDuration,lg_Duration AS sm_MaxDuration") +
               where;
      break;
    case TRowsOf::Accounts: {
      const QString side = QStringLiteral("SELECT lg_Date AS sm_Date,'%1' AS sm_Direction,%2 AS sm_Domain,%3 AS "
                                          "sm_Account,") +
                           common + where;
      select = side.arg(QLatin1String(summary::kSender), QStringLiteral("lg_FromDomain"),
                        QStringLiteral("lg_FromAccount")) +
               QStringLiteral(" UNION ALL ") +
               side.arg(QLatin1String(summary::kRecipient), QStringLiteral("lg_ToDomain"), QStringLiteral("lg_ToAccount"));
      break;
    }
    case TRowsOf::IPs:
      select = QStringLiteral("SELECT lg_Date AS sm_Date,lg_FromIP AS sm_IP,") + common + where;
      break;
  }
  return QStringLiteral("(") + select + QStringLiteral(") smtp_raw");
}

// The range of base split in parts: each run of sealed months inside it from the rollup table,
// the days before, between and after from the day table. One part (the day table over the whole
// range) without sealed months in it.
std::vector<TArm> arms(const TBaseFilter& base, const QList<QDate>& sealedMonths, const QString& dayTable,
                       const QString& rollupTable, TSQLSyntax syntax = ssSQLite, TRowsOf rowsOf = TRowsOf::Hours,
                       const TRawDays& rawDays = {}) {
  std::vector<std::pair<QDate, QDate>> runs;
  for (const QDate& sealed : sealedMonths) {
    // The first day: the whole month; a later one: its month up to that day.
    const QDate month(sealed.year(), sealed.month(), 1);
    const QDate last = sealed.day() == 1 ? month.addMonths(1).addDays(-1) : sealed;
    if ((base.fromChecked && month < base.from) || (base.toChecked && last > base.to)) continue;
    // A month with a day read raw is read from its days.
    if (std::any_of(rawDays.days.begin(), rawDays.days.end(),
                    [&](const QDate& day) { return day >= month && day <= last; }))
      continue;
    if (!runs.empty() && runs.back().second.addDays(1) == month)
      runs.back().second = last;
    else
      runs.emplace_back(month, last);
  }
  const QString notRaw =
      rawDays.isEmpty() ? QString() : QStringLiteral("sm_Date NOT IN (") + DayList(syntax, rawDays) + QLatin1Char(')');
  const auto part = [&](const QString& table, bool fromChecked, const QDate& from, bool toChecked, const QDate& to) {
    TArm arm{table, base, table == dayTable ? notRaw : QString()};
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
  if (!rawDays.isEmpty()) result.push_back(TArm{RawRowsTable(syntax, rowsOf, rawDays), base, QString()});
  return result;
}

// "<dayTable> <where>" when the day table alone answers, else the parts' rows (columns) as one
// table of the day table's name: "(SELECT ... UNION ALL SELECT ...) <dayTable>". where gives the
// conditions of a part's days and table.
// groupBy: each part's rows grouped by it (columns then hold the sums).
QString source(const QString& dayTable, const std::vector<TArm>& parts, const QString& columns,
               const std::function<TWHEREStrings(const TBaseFilter&, const QString&)>& where,
               const QString& groupBy = {}) {
  const auto conditions = [&](const TArm& arm) {
    TWHEREStrings clause = where(arm.days, arm.table);
    if (!arm.extra.isEmpty()) clause << arm.extra;
    return clause.WhereClause();
  };
  if (parts.size() == 1 && parts.front().table == dayTable)
    return dayTable + QLatin1Char(' ') + conditions(parts.front());
  QStringList selects;
  for (const TArm& arm : parts)
    selects << QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM ") + arm.table + QLatin1Char(' ') +
                   conditions(arm) + (groupBy.isEmpty() ? QString() : QStringLiteral(" GROUP BY ") + groupBy);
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

QString SummaryStatement(const TGlobalStatisticsQuery& query, const QList<QDate>& sealedMonths,
                         const TRawDays& rawDays) {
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
  // Sealed months from the days' rollup, or for the hour slot from the hour slots' rollup, whose
  // counts per result code are columns: its rows go beside the day sums, which have those columns.
  const QString rollup = QString::fromLatin1(hours ? summary::kHourSlotsTable : summary::kDailyTable);
  std::vector<TArm> parts = arms(query.base, sealedMonths, table, rollup, s, TRowsOf::Hours, rawDays);
  QStringList slotSums;
  if (hours) {
    QString counts = QStringLiteral("sm_Count AS n,sm_OK AS ok,sm_Failed AS failed,");
    for (const QString& code : TGlobalStatisticsQuery::CountedCodes())
      counts += QStringLiteral("sm_%1 AS c_%1,").arg(code);
    for (const TArm& arm : parts) {
      if (arm.table != rollup) continue;
      TWHEREStrings where = commonConditions(s, arm.days, arm.table);
      slotSums << QStringLiteral("SELECT sm_Date AS d,sm_Hour AS h,") + counts + QStringLiteral("sm_Size AS size FROM ") + arm.table +
                      QLatin1Char(' ') + where.WhereClause();
    }
    parts.erase(std::remove_if(parts.begin(), parts.end(), [&](const TArm& arm) { return arm.table == rollup; }),
                parts.end());
  }
  if (!parts.empty())
    inner += QStringLiteral("SUM(sm_Size) AS size FROM ") +
             source(table, parts,
                    hours ? QStringLiteral("sm_Date,sm_Hour,sm_Error,sm_Count,sm_Size")
                          : QStringLiteral("sm_Date,sm_Error,sm_Count,sm_Size"),
                    [s](const TBaseFilter& days, const QString& from) { return commonConditions(s, days, from); }) +
             (hours ? QStringLiteral(" GROUP BY sm_Date,sm_Hour") : QStringLiteral(" GROUP BY sm_Date"));
  if (!slotSums.isEmpty())
    inner = ((parts.empty() ? QStringList{} : QStringList{inner}) + slotSums).join(QStringLiteral(" UNION ALL "));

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

QString SummaryStatement(const TDurationQuery& query, const QList<QDate>& sealedMonths, const TRawDays& rawDays) {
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
  const std::vector<TArm> parts =
      arms(query.base, sealedMonths, table, QString::fromLatin1(summary::kDailyTable), s, TRowsOf::Hours, rawDays);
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

QString SummaryStatement(const TKeyStatisticsQuery& query, const QList<QDate>& sealedMonths,
                         const TRawDays& rawDays) {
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
  const std::vector<TArm> parts = arms(query.base, sealedMonths, table, rollup, s,
                                      key == TKey::IP ? TRowsOf::IPs : TRowsOf::Accounts, rawDays);
  // SQLite: each part adds up its own rows per key first, so the outer grouping sorts a few
  // thousand sums instead of every row of the range (a month's rollup beside a month of days).
  bool partSums = false;
  QString from;
  if (parts.size() == 1 && parts.front().table == table) {
    TWHEREStrings where = conditions(query.base, table);
    if (local) where << QStringLiteral("sm_Domain=domains.domainname");
    from = QStringLiteral("FROM ") + table + (local ? QStringLiteral(",domains ") : QStringLiteral(" ")) +
           where.WhereClause();
  } else {
    partSums = s == ssSQLite;
    const QString columns =
        partSums ? keyColumn + QStringLiteral(",SUM(sm_Count) AS sm_Count,SUM(sm_Size) AS sm_Size,SUM(sm_Duration) AS "
                                              "sm_Duration,") +
                       countIf(s, "sm_Error<>'OK'") + QStringLiteral(" AS sm_Failed,") + countIf(s, "sm_Error='OK'") +
                       QStringLiteral(" AS sm_OK")
                 : keyColumn + QStringLiteral(",sm_Error,sm_Count,sm_Size,sm_Duration");
    from = QStringLiteral("FROM ") + source(table, parts, columns, conditions, partSums ? keyColumn : QString()) +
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
                         (partSums ? QStringLiteral("SUM(sm_Failed)") : countIf(s, "sm_Error<>'OK'")) +
                         QStringLiteral(" AS Failed, ") +
                         (partSums ? QStringLiteral("SUM(sm_OK)") : countIf(s, "sm_Error='OK'")) +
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

QString DomainListSummaryStatement(TSQLSyntax syntax, TKeyStatisticsQuery::TDirection direction,
                                   const QList<QDate>& sealedMonths, const TRawDays& rawDays) {
  const bool sent = direction == TKeyStatisticsQuery::TDirection::Sent;
  TBaseFilter everyDay;
  everyDay.fromChecked = false;
  const QString table = QString::fromLatin1(summary::kDomainTable);
  const auto conditions = [&](const TBaseFilter& days, const QString& from) {
    TWHEREStrings where = commonConditions(syntax, days, from);
    where << (sent ? QStringLiteral("sm_Direction='S' AND sm_ClientSession='Y'")
                   : QStringLiteral("sm_Direction='R' AND sm_ClientSession='N'"))
          << QStringLiteral("sm_Domain<>'' AND NOT(sm_Error IN('DNSBL','TARP','WDNR'))");
    return where;
  };
  return QStringLiteral("SELECT DISTINCT sm_Domain FROM ") +
         source(table,
                arms(everyDay, sealedMonths, table, QString::fromLatin1(summary::kDomainMonthTable), syntax,
                     TRowsOf::Accounts, rawDays),
                QStringLiteral("sm_Domain"), conditions) +
         QStringLiteral(" ORDER BY sm_Domain");
}

TSummaryStatementBuilder SummaryStatementBuilder(const TReportQuery& query) {
  if (const auto* global = dynamic_cast<const TGlobalStatisticsQuery*>(&query))
    return [q = *global](const QList<QDate>& months, const TRawDays& raw) { return SummaryStatement(q, months, raw); };
  if (const auto* duration = dynamic_cast<const TDurationQuery*>(&query))
    return [q = *duration](const QList<QDate>& months, const TRawDays& raw) {
      return SummaryStatement(q, months, raw);
    };
  if (const auto* keys = dynamic_cast<const TKeyStatisticsQuery*>(&query))
    return [q = *keys](const QList<QDate>& months, const TRawDays& raw) { return SummaryStatement(q, months, raw); };
  return [](const QList<QDate>&, const TRawDays&) { return QString(); };
}

}  // namespace kvt
