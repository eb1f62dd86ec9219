#include "reports/summary_route.h"

#include <algorithm>

#include "db/summary_months.h"
#include "db/summary_tables.h"

namespace kvt {

namespace {

QDate dayOf(const QVariant& value) {
  if (value.typeId() == QMetaType::QDate) return value.toDate();
  if (value.typeId() == QMetaType::QDateTime) return value.toDateTime().date();
  return QDate::fromString(value.toString().left(10), Qt::ISODate);
}

// At most this many days are named; more are counted with their first and last.
constexpr int kNamedDays = 5;

}  // namespace

TSummaryCheck::TSummaryCheck(const TReportQuery& query) : syntax_(query.syntax()) {
  dates_.fromChecked = query.base.fromChecked;
  dates_.from = query.base.from;
  dates_.toChecked = query.base.toChecked;
  dates_.to = query.base.to;
}

QString TSummaryCheck::MarkStatement() { return SummaryMarkSql(); }

QString TSummaryCheck::DaysStatement(const QVariant& lastAI) const {
  // Every unsummarized day, the range's days picked by State: with a day range in the statement
  // SQLite walks the day index over the whole range instead of the few keys above the mark.
  const QString days = UnsummarizedDaysSql(syntax_, lastAI.toLongLong(), std::nullopt, std::nullopt);
  // Rows without a day are never summarized; only a range open at both ends counts them (the
  // day index finds them at once).
  if (dates_.fromChecked || dates_.toChecked) return days;
  return days + QStringLiteral(" UNION SELECT lg_Date FROM smtp WHERE lg_Date IS NULL");
}

QString TSummaryCheck::SealedStatement() { return SealedMonthsSql(); }

bool TSummaryCheck::InRange(const QDate& day) const {
  return (!dates_.fromChecked || day >= dates_.from) && (!dates_.toChecked || day <= dates_.to);
}

TSummaryState TSummaryCheck::State(const TQueryResult& mark, const TQueryResult& days,
                                   const TQueryResult& sealed) const {
  TSummaryState state;
  state.built = !mark.rows.empty() && !mark.rows.front().value(0).isNull();
  for (const QVariantList& row : days.rows) {
    const QDate day = dayOf(row.value(0));
    if (!day.isValid())
      ++state.undated;
    else if (InRange(day) && !state.unsummarized.contains(day))
      state.unsummarized << day;
  }
  std::sort(state.unsummarized.begin(), state.unsummarized.end());
  for (const QVariantList& row : sealed.rows) {
    const QDate month = dayOf(row.value(0));
    if (month.isValid() && InRange(month) && InRange(month.addMonths(1).addDays(-1))) state.sealed << month;
  }
  std::sort(state.sealed.begin(), state.sealed.end());
  return state;
}

QString SummariesNotUsedText(const TSummaryState& state) {
  const QString rebuild =
      QStringLiteral("Rebuild them with \"kvtreport summarize\" or KVT's \"Rebuild summaries\".");
  if (!state.built)
    return QStringLiteral("Answered from the log rows: this database has no summaries yet. ") + rebuild;
  QString days;
  const qsizetype count = state.unsummarized.size();
  if (count > 0 && count <= kNamedDays) {
    QStringList names;
    for (const QDate& day : state.unsummarized) names << day.toString(Qt::ISODate);
    days = names.join(QStringLiteral(", "));
  } else if (count > kNamedDays) {
    days = QStringLiteral("%1 days, %2 to %3")
               .arg(count)
               .arg(state.unsummarized.front().toString(Qt::ISODate), state.unsummarized.back().toString(Qt::ISODate));
  }
  if (state.undated > 0) days += (days.isEmpty() ? QString() : QStringLiteral(" and ")) + QStringLiteral("rows without a day");
  return QStringLiteral("Summaries not used for %1 (changed outside KVT): answered from the log rows. ").arg(days) +
         rebuild;
}

TStatisticsRoute ChooseRoute(const QString& raw, const QString& summary, const TSummaryState& state,
                             const TSummaryStatementBuilder& withMonths) {
  if (summary.isEmpty()) return {raw, QString(), false};
  if (state.Complete())
    return {state.sealed.isEmpty() || !withMonths ? summary : withMonths(state.sealed), QString(), true};
  return {raw, SummariesNotUsedText(state), false};
}

TStatisticsRoute RouteOn(Connection& db, const TReportQuery& query, const QString& raw, const QString& summary,
                         bool forceRaw) {
  if (forceRaw || summary.isEmpty()) return {raw, QString(), false};
  const TSummaryCheck check(query);
  TQueryResult mark;
  try {
    mark = db.Query(TSummaryCheck::MarkStatement());
  } catch (const std::exception&) {
    // A database made before the summaries: no such table.
    return ChooseRoute(raw, summary, TSummaryState{});
  }
  TQueryResult days;
  TQueryResult sealed;
  if (!mark.rows.empty()) {
    days = db.Query(check.DaysStatement(mark.rows.front().value(0)));
    try {
      sealed = db.Query(TSummaryCheck::SealedStatement());
    } catch (const std::exception&) {
      // Summaries made before the month rollups: the day rows answer.
    }
  }
  return ChooseRoute(raw, summary, check.State(mark, days, sealed), SummaryStatementBuilder(query));
}

}  // namespace kvt
