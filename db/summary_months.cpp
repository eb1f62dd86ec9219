/*
 * Builds the SQL that clears and rebuilds a month's rollup rows from its day summary tables, and
 * drives sealing through TSummaryMonths. SealPast reads each summarized day from smtp_sum_days and
 * groups the days into months, noting the months with a day that is not clean. It then seals every
 * older month that is clean and not yet sealed, either from the in-memory rollups or through
 * SealMonthStatements. Last, it may partly seal the newest month up to its newest day. Sealed and
 * SealedThrough read back the marks that these statements write.
 */
#include "db/summary_months.h"

#include <QDate>

#include <algorithm>
#include <functional>
#include <set>

#include "core/value_encoders.h"
#include "db/connection.h"
#include "db/sql_dialect.h"
#include "db/summary_rollups.h"
#include "db/summary_store.h"
#include "db/summary_tables.h"

namespace kvt {

namespace {

QString DayLiteral(TDay day, TSQLSyntax syntax) { return QString::fromStdString(DateLiteral(day, syntax)); }

// The days of the month starting at monthStart (up to through when given).
QString MonthDays(TSQLSyntax syntax, TDay monthStart, std::optional<TDay> through = std::nullopt) {
  // Both ends are inclusive: without through, a month of 30 days covers its 1st through its 30th.
  return QStringLiteral("sm_Date>=%1 AND sm_Date<=%2")
      .arg(DayLiteral(monthStart, syntax), DayLiteral(through ? *through : LastDayOfMonth(monthStart), syntax));
}

}  // namespace

TDay FirstDayOfMonth(TDay day) {
  const TYearMonthDay ymd = DecodeDate(day);
  return EncodeDate(ymd.year, ymd.month, 1);
}

TDay LastDayOfMonth(TDay day) {
  const TYearMonthDay ymd = DecodeDate(day);
  return EncodeDate(ymd.year, ymd.month, DaysInMonth(ymd.year, ymd.month));
}

QString SealedMonthsSql() { return QStringLiteral("SELECT sm_Date FROM smtp_sum_sealed"); }

// Clears both marks, the sealed one and the partial one, together with the five rollup tables, so
// no month keeps a mark without rows or rows without a mark.
QStringList ClearMonthStatements(TSQLSyntax syntax, TDay monthStart) {
  const QString days = MonthDays(syntax, monthStart);
  // The MSAccess dialect takes the "DELETE * FROM" form.
  const QString deleteFrom = syntax == ssMSAccess ? QStringLiteral("DELETE * FROM ") : QStringLiteral("DELETE FROM ");
  QStringList statements;
  for (const char* table : {summary::kDailyTable, summary::kHourSlotsTable, summary::kDomainMonthTable,
                            summary::kAccountMonthTable, summary::kIpMonthTable, summary::kSealedTable,
                            summary::kPartialTable})
    statements << deleteFrom + QLatin1String(table) + QStringLiteral(" WHERE ") + days;
  return statements;
}

// Writes one row per day, hour, server and session, with one count column per result instead of
// one row per sm_Error.
QString SealHourSlotsStatement(TSQLSyntax syntax, TDay monthStart, std::optional<TDay> through) {
  QString columns = QStringLiteral("sm_OK,sm_Failed");
  // sm_OK sums the counts whose sm_Error is 'OK' and sm_Failed sums the others, each as a
  // conditional sum in the dialect's syntax.
  QString counts = SumIfSql(syntax, QStringLiteral("sm_Error='OK'"), QStringLiteral("sm_Count")) + QLatin1Char(',') +
                   SumIfSql(syntax, QStringLiteral("sm_Error<>'OK'"), QStringLiteral("sm_Count"));
  // Column names and sums are appended in the same loop, so the INSERT list and the SELECT list
  // stay in the same order.
  for (const char* code : summary::kCountedCodes) {
    columns += QStringLiteral(",sm_") + QLatin1String(code);
    counts += QLatin1Char(',') +
              SumIfSql(syntax, QStringLiteral("sm_Error='%1'").arg(QLatin1String(code)), QStringLiteral("sm_Count"));
  }
  return QStringLiteral(
             "INSERT INTO smtp_sum_hour_slots(sm_Date,sm_Hour,sm_Server,sm_ClientSession,sm_Count,sm_Size,%1) SELECT "
             "sm_Date,sm_Hour,sm_Server,sm_ClientSession,SUM(sm_Count),SUM(sm_Size),%2 FROM smtp_sum_hour WHERE %3 "
             "GROUP BY sm_Date,sm_Hour,sm_Server,sm_ClientSession")
      .arg(columns, counts, MonthDays(syntax, monthStart, through));
}

// The whole month is cleared even when through is given, so a partial seal replaces the earlier
// partial rows and their mark instead of adding to them.
QStringList SealMonthStatements(TSQLSyntax syntax, TDay monthStart, std::optional<TDay> through) {
  const QString first = DayLiteral(monthStart, syntax);
  const QString days = MonthDays(syntax, monthStart, through);
  QStringList statements = ClearMonthStatements(syntax, monthStart);
  // Daily rows keep their sm_Date. Domain, account and IP rows are grouped across the days and
  // stamped with the month's first day (first).
  statements << QStringLiteral(
                    "INSERT INTO smtp_sum_daily(sm_Date,sm_Server,sm_ClientSession,sm_Error,sm_Count,sm_Size,"
                    "sm_Duration,sm_DurationCount,sm_MinDuration,sm_MaxDuration) SELECT sm_Date,sm_Server,"
                    "sm_ClientSession,sm_Error,SUM(sm_Count),SUM(sm_Size),SUM(sm_Duration),SUM(sm_DurationCount),"
                    "MIN(sm_MinDuration),MAX(sm_MaxDuration) FROM smtp_sum_hour WHERE %1 GROUP BY sm_Date,sm_Server,"
                    "sm_ClientSession,sm_Error")
                    .arg(days)
             << SealHourSlotsStatement(syntax, monthStart, through)
             << QStringLiteral(
                    "INSERT INTO smtp_sum_domain_month(sm_Date,sm_Direction,sm_Domain,sm_Server,sm_ClientSession,"
                    "sm_Error,sm_Count,sm_Size,sm_Duration) SELECT %1,sm_Direction,sm_Domain,sm_Server,"
                    "sm_ClientSession,sm_Error,SUM(sm_Count),SUM(sm_Size),SUM(sm_Duration) FROM smtp_sum_domain WHERE "
                    "%2 GROUP BY sm_Direction,sm_Domain,sm_Server,sm_ClientSession,sm_Error")
                    .arg(first, days)
             << QStringLiteral(
                    "INSERT INTO smtp_sum_account_month(sm_Date,sm_Direction,sm_Domain,sm_Account,sm_Server,"
                    "sm_ClientSession,sm_Error,sm_Count,sm_Size,sm_Duration) SELECT %1,sm_Direction,sm_Domain,"
                    "sm_Account,sm_Server,sm_ClientSession,sm_Error,SUM(sm_Count),SUM(sm_Size),SUM(sm_Duration) FROM "
                    "smtp_sum_account WHERE %2 GROUP BY sm_Direction,sm_Domain,sm_Account,sm_Server,sm_ClientSession,"
                    "sm_Error")
                    .arg(first, days)
             << QStringLiteral(
                    "INSERT INTO smtp_sum_ip_month(sm_Date,sm_IP,sm_Server,sm_ClientSession,sm_Error,sm_Count,sm_Size,"
                    "sm_Duration) SELECT %1,sm_IP,sm_Server,sm_ClientSession,sm_Error,SUM(sm_Count),SUM(sm_Size),"
                    "SUM(sm_Duration) FROM smtp_sum_ip WHERE %2 GROUP BY sm_IP,sm_Server,sm_ClientSession,sm_Error")
                    .arg(first, days)
             << (through ? QStringLiteral("INSERT INTO smtp_sum_partial(sm_Date) VALUES(%1)")
                                   .arg(DayLiteral(*through, syntax))
                             : QStringLiteral("INSERT INTO smtp_sum_sealed(sm_Date) VALUES(%1)").arg(first));
  return statements;
}

// Holds a reference only, so the connection must outlive this object.
TSummaryMonths::TSummaryMonths(Connection& connection) : connection_(connection) {}

// Rows whose sm_Date is not a day are dropped. The result is sorted so that SealPast can
// binary_search it.
std::vector<TDay> TSummaryMonths::Sealed() {
  std::vector<TDay> months;
  for (const QVariantList& row : connection_.Query(SealedMonthsSql()).rows)
    if (const std::optional<TDay> month = SummaryDayOfValue(row.value(0))) months.push_back(*month);
  std::sort(months.begin(), months.end());
  return months;
}

// Takes the latest of any smtp_sum_partial rows and returns empty when there are none.
std::optional<TDay> TSummaryMonths::SealedThrough() {
  std::optional<TDay> through;
  for (const QVariantList& row : connection_.Query(QStringLiteral("SELECT sm_Date FROM smtp_sum_partial")).rows)
    if (const std::optional<TDay> day = SummaryDayOfValue(row.value(0))) through = through ? std::max(*through, *day) : *day;
  return through;
}

int TSummaryMonths::SealPast(bool ownTransactions, const TSummaryRollups* rollups, int partAfterDays) {
  const TSQLSyntax syntax = connection_.Syntax();
  // Returns 0 for dialects without statements and for MSAccess, before any table is read.
  if (!HasStatements(syntax) || syntax == ssMSAccess) return 0;
  if (!connection_.Tables().contains(QLatin1String(summary::kSealedTable), Qt::CaseInsensitive)) return 0;
  std::set<TDay> months;
  std::set<TDay> dirty;
  TDay newest = 0;
  TDay newestDay = 0;
  bool any = false;
  // newest and newestDay start at 0 and take the first row's values through any, so they are plain
  // maxima over the date rows.
  for (const QVariantList& row : connection_.Query(QStringLiteral("SELECT sm_Date,sm_State FROM smtp_sum_days")).rows) {
    // A day that is no date (its rows are answered raw) belongs to no month.
    const std::optional<TDay> day = SummaryDayOfValue(row.value(0));
    if (!day) continue;
    const TDay month = FirstDayOfMonth(*day);
    months.insert(month);
    // Any state other than kClean keeps the whole month from being sealed.
    if (row.value(1).toString() != QLatin1String(summary::kClean)) dirty.insert(month);
    newest = any ? std::max(newest, month) : month;
    newestDay = any ? std::max(newestDay, *day) : *day;
    any = true;
  }
  // Read once before the loop; each month appears once in months, so nothing sealed during this
  // loop needs to be looked up again.
  const std::vector<TDay> sealed = Sealed();
  // Each seal is a transaction of its own when asked, else part of the caller's.
  const auto sealWith = [&](const std::function<void()>& seal) {
    // Without ownTransactions the seal runs in the caller's transaction. With it, each month
    // commits on its own, so the months sealed before a failure stay sealed.
    if (!ownTransactions) return seal();
    TSummaryTransaction transaction(connection_);
    seal();
    transaction.Commit();
  };
  int count = 0;
  for (const TDay month : months) {
    // newest is the greatest month, so only it is skipped by date. Dirty months and months already
    // sealed are skipped as well.
    if (month >= newest || dirty.count(month) || std::binary_search(sealed.begin(), sealed.end(), month)) continue;
    sealWith([&] {
      // Rollups are used only on SQLite and only for a month they hold. Otherwise the month is
      // rebuilt from its day rows.
      if (rollups && syntax == ssSQLite && rollups->Holds(month))
        rollups->SealInto(connection_, month);
      else
        for (const QString& sql : SealMonthStatements(syntax, month)) connection_.Execute(sql);
    });
    ++count;
  }
  // The newest month up to its newest day, once that is partAfterDays past what its rollup holds
  // (each import would otherwise add a whole month's grouping for one day).
  if (any && !dirty.count(newest) && newestDay > newest &&
      connection_.Tables().contains(QLatin1String(summary::kPartialTable), Qt::CaseInsensitive)) {
    const std::optional<TDay> through = SealedThrough();
    // With no partial mark in the newest month, held is the day before its first day. Example: the
    // month starts on day D and newestDay is D+9, so held is D-1 and the gap is 10, which is at
    // least 7, so the month is sealed through D+9. A later import reaching D+12 finds held D+9 and
    // a gap of 3, so nothing happens.
    const TDay held = through && FirstDayOfMonth(*through) == newest ? *through : newest - 1;
    if (newestDay - held >= TDay(partAfterDays))
      sealWith([&] {
        for (const QString& sql : SealMonthStatements(syntax, newest, newestDay)) connection_.Execute(sql);
      });
  }
  // The partial seal of the newest month is not counted.
  return count;
}

}  // namespace kvt
