#include "db/summary_rebuild.h"

#include <QDate>

#include <algorithm>
#include <vector>

#include "core/kvt_error.h"
#include "core/value_encoders.h"
#include "db/connection.h"
#include "db/summary_months.h"
#include "db/summary_store.h"
#include "db/summary_tables.h"

namespace kvt {

namespace {

QString DayLiteral(TDay day, TSQLSyntax syntax) { return QString::fromStdString(DateLiteral(day, syntax)); }

QString Range(TSQLSyntax syntax, const QString& column, std::optional<TDay> first, std::optional<TDay> last) {
  QString condition = column + QStringLiteral(" IS NOT NULL");
  if (first) condition += QStringLiteral(" AND %1>=%2").arg(column, DayLiteral(*first, syntax));
  if (last) condition += QStringLiteral(" AND %1<=%2").arg(column, DayLiteral(*last, syntax));
  return condition;
}

std::vector<TDay> Days(Connection& connection, const QString& sql) {
  std::vector<TDay> days;
  for (const QVariantList& row : connection.Query(sql).rows) {
    if (row.value(0).isNull()) continue;
    const QDate date = row.value(0).toDate();
    days.push_back(EncodeDate(date.year(), date.month(), date.day()));
  }
  return days;
}

}  // namespace

TSummaryRebuild::TSummaryRebuild(Connection& connection, std::optional<TDay> first, std::optional<TDay> last)
    : connection_(connection), first_(first), last_(last) {}

int TSummaryRebuild::Run() {
  const TSQLSyntax syntax = connection_.Syntax();
  TSummaryStore store(connection_);
  if (!connection_.Tables().contains(QStringLiteral("smtp"), Qt::CaseInsensitive))
    throw TError("The database has no smtp table to summarize.");
  store.EnsureTables();

  // The days to rebuild: those with rows, and those whose summaries or state are left from rows
  // that are gone.
  std::vector<TDay> days = Days(
      connection_, QStringLiteral("SELECT DISTINCT lg_Date FROM smtp WHERE %1").arg(Range(syntax, "lg_Date", first_, last_)));
  for (const char* table : {summary::kHourTable, summary::kDaysTable})
    for (const TDay day : Days(connection_, QStringLiteral("SELECT DISTINCT sm_Date FROM %1 WHERE %2")
                                                .arg(QLatin1String(table), Range(syntax, "sm_Date", first_, last_))))
      days.push_back(day);
  std::sort(days.begin(), days.end());
  days.erase(std::unique(days.begin(), days.end()), days.end());

  {
    // The mark moves to the newest row first; rows it passes over are the days about to be
    // rebuilt or, outside the range, dirty until they are. Without a mark every day is.
    TSummaryTransaction start(connection_);
    const std::optional<qint64> mark = store.Mark();
    QString unheld;
    if (!mark) {
      for (const QString& sql : EmptySummariesStatements(syntax)) connection_.Execute(sql);
      unheld = QStringLiteral("SELECT DISTINCT lg_Date,'dirty' FROM smtp WHERE lg_Date IS NOT NULL");
    } else {
      unheld = QStringLiteral(
                   "SELECT DISTINCT lg_Date,'dirty' FROM smtp WHERE lg_AI>%1 AND lg_Date IS NOT NULL AND lg_Date NOT "
                   "IN (SELECT sm_Date FROM smtp_sum_days)")
                   .arg(*mark);
      // Days with a state of their own become dirty below.
      connection_.Execute(QStringLiteral("UPDATE smtp_sum_days SET sm_State='dirty' WHERE sm_Date IN (SELECT "
                                         "lg_Date FROM smtp WHERE lg_AI>%1)")
                              .arg(*mark));
    }
    connection_.Execute(QStringLiteral("INSERT INTO smtp_sum_days(sm_Date,sm_State) ") + unheld);
    store.SetMark();
    start.Commit();
  }

  int done = 0;
  for (const TDay day : days) {
    if (cancelled_) break;
    TSummaryTransaction transaction(connection_);
    for (const QString& sql : RebuildSummaryStatements(syntax, day, day)) connection_.Execute(sql);
    transaction.Commit();
    ++done;
    if (OnProgress) OnProgress({done, int(days.size()), day});
  }
  if (done > 0)
    for (const QString& sql : SummaryStatisticsStatements(syntax)) connection_.Execute(sql);
  if (!cancelled_) TSummaryMonths(connection_).SealPast(true);
  return done;
}

}  // namespace kvt
