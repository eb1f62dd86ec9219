#include "reports/summary_route.h"

#include <algorithm>

#include "db/summary_months.h"
#include "db/summary_tables.h"

namespace kvt {

namespace {

QDate dayOf(const QVariant& value) {
  if (value.typeId() == QMetaType::QDate) return value.toDate();
  if (value.typeId() == QMetaType::QDateTime) return value.toDateTime().date();
  // Exactly a day: a text with more would not be the day the raw rows are picked by.
  const QString text = value.toString();
  return text.size() == 10 ? QDate::fromString(text, Qt::ISODate) : QDate();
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

QString TSummaryCheck::MarkStatement() const { return SummaryCheckSql(syntax_); }

QString TSummaryCheck::DaysStatement(const QVariant& lastAI) const {
  // Every unsummarized day, the range's days picked by State: with a day range in the statement
  // SQLite walks the day index over the whole range instead of the few keys above the mark.
  QString days = UnsummarizedDaysSql(syntax_, lastAI.toLongLong(), std::nullopt, std::nullopt);
  // Rows without a day are never summarized; only a range open at both ends counts them (the
  // day index finds them at once).
  if (!dates_.fromChecked && !dates_.toChecked)
    days += QStringLiteral(" UNION SELECT lg_Date FROM smtp WHERE lg_Date IS NULL");
  // A MySQL date column also holds days that are no date to the driver ('2007-01-00', and with
  // ALLOW_INVALID_DATES '2007-02-30'), which it reads as one invalid date: as text each names
  // the rows it stands for.
  if (syntax_ == ssMySQL) return QStringLiteral("SELECT CAST(d.lg_Date AS CHAR) FROM (%1) AS d").arg(days);
  return days;
}

QString TSummaryCheck::SealedStatement() {
  return QStringLiteral("SELECT sm_Date,0 FROM smtp_sum_sealed UNION ALL SELECT sm_Date,1 FROM smtp_sum_partial");
}

bool TSummaryCheck::InRange(const QDate& day) const {
  return (!dates_.fromChecked || day >= dates_.from) && (!dates_.toChecked || day <= dates_.to);
}

TSummaryState TSummaryCheck::State(const TQueryResult& mark, const TQueryResult& days,
                                   const TQueryResult& sealed) const {
  TSummaryState state;
  state.built = !mark.rows.empty() && !mark.rows.front().value(0).isNull();
  if (state.built && mark.rows.front().size() >= 3) {
    const QVariantList& row = mark.rows.front();
    const qint64 lastAI = row.value(0).toLongLong();
    state.replaced = lastAI > 0 && (row.value(1).isNull() || row.value(1).toLongLong() < lastAI);
    state.incomplete = row.value(2).toInt() < SummaryCheckObjectCount(syntax_);
  }
  for (const QVariantList& row : days.rows) {
    const QVariant value = row.value(0);
    const QDate day = dayOf(value);
    if (!day.isValid()) {
      // A stored value that is no date: named as stored where it can be (texts: SQLite's, and
      // MySQL's days read as text), else the whole range is raw.
      QString stored;
      if (!value.isNull() && value.typeId() == QMetaType::QString)
        stored = value.toString();
      else if (!value.isNull() && syntax_ == ssMySQL && value.typeId() == QMetaType::QDate)
        stored = QStringLiteral("0000-00-00");
      else
        ++state.undated;
      if (!value.isNull() && (value.typeId() == QMetaType::QString || !stored.isEmpty()) &&
          !state.unreadable.contains(stored))
        state.unreadable << stored;
    }
    else if (InRange(day) && !state.unsummarized.contains(day))
      state.unsummarized << day;
  }
  std::sort(state.unsummarized.begin(), state.unsummarized.end());
  for (const QVariantList& row : sealed.rows) {
    const QDate day = dayOf(row.value(0));
    if (!day.isValid()) continue;
    const QDate month(day.year(), day.month(), 1);
    // A month sealed up to a day (never its first): that day stands for it.
    const QDate last = row.value(1).toInt() == 1 ? day : month.addMonths(1).addDays(-1);
    if (last == month) continue;
    if (InRange(month) && InRange(last)) state.sealed << (row.value(1).toInt() == 1 ? day : month);
  }
  std::sort(state.sealed.begin(), state.sealed.end());
  return state;
}

namespace {

const char* const kRebuild = "Rebuild them with \"kvtreport summarize\" or KVT's \"Rebuild summaries\".";

// "2024-05-01, 2024-05-03" or "7 days, 2024-05-01 to 2024-05-07".
QString DaysText(const QList<QDate>& days) {
  const qsizetype count = days.size();
  if (count == 0) return {};
  if (count <= kNamedDays) {
    QStringList names;
    for (const QDate& day : days) names << day.toString(Qt::ISODate);
    return names.join(QStringLiteral(", "));
  }
  return QStringLiteral("%1 days, %2 to %3")
      .arg(count)
      .arg(days.front().toString(Qt::ISODate), days.back().toString(Qt::ISODate));
}

// " and days that are no date ('', '30.11.2024')" (without " and " first when alone).
QString UnreadableText(const TSummaryState& state, bool after) {
  if (state.unreadable.isEmpty()) return {};
  QStringList quoted;
  for (const QString& value : state.unreadable) quoted << QLatin1Char('\'') + value + QLatin1Char('\'');
  return (after ? QStringLiteral(" and ") : QString()) + QStringLiteral("days that are no date (%1)")
                                                             .arg(quoted.join(QStringLiteral(", ")));
}

}  // namespace

QString SummariesNotUsedText(const TSummaryState& state) {
  const QString rebuild = QLatin1String(kRebuild);
  if (!state.built)
    return QStringLiteral("Answered from the log rows: this database has no summaries yet. ") + rebuild;
  if (state.replaced)
    return QStringLiteral("Answered from the log rows: the smtp table was emptied or replaced outside KVT. ") + rebuild;
  if (state.incomplete)
    return QStringLiteral("Answered from the log rows: a summary table or trigger is missing. ") + rebuild;
  QString days = DaysText(state.unsummarized);
  days += UnreadableText(state, !days.isEmpty());
  if (state.undated > 0) days += (days.isEmpty() ? QString() : QStringLiteral(" and ")) + QStringLiteral("rows without a day");
  return QStringLiteral("Summaries not used for %1 (changed outside KVT): answered from the log rows. ").arg(days) +
         rebuild;
}

QString DaysReadRawText(const TSummaryState& state) {
  const QString days = DaysText(state.unsummarized);
  return QStringLiteral("Summaries not used for %1 (changed outside KVT): read from the log rows, the other days from "
                        "the summaries. ")
             .arg(days + UnreadableText(state, !days.isEmpty())) +
         QLatin1String(kRebuild);
}

TStatisticsRoute ChooseRoute(const QString& raw, const QString& summary, const TSummaryState& state,
                             const TSummaryStatementBuilder& withMonths) {
  if (summary.isEmpty()) return {raw, QString(), false};
  if (state.Complete())
    return {state.sealed.isEmpty() || !withMonths ? summary : withMonths(state.sealed, {}), QString(), true};
  if (state.Usable() && withMonths) {
    TRawDays rawDays(state.unsummarized);
    rawDays.unreadable = state.unreadable;
    const QString partly = withMonths(state.sealed, rawDays);
    if (!partly.isEmpty()) return {partly, DaysReadRawText(state), true};
  }
  return {raw, SummariesNotUsedText(state), false};
}

TSummaryState SummaryStateOn(Connection& db, const TSummaryCheck& check) {
  TQueryResult mark;
  try {
    mark = db.Query(check.MarkStatement());
  } catch (const std::exception&) {
    // A database made before the summaries: no such table.
    return TSummaryState{};
  }
  TQueryResult days;
  TQueryResult sealed;
  if (!mark.rows.empty()) {
    try {
      days = db.Query(check.DaysStatement(mark.rows.front().value(0)));
    } catch (const std::exception&) {
      // smtp_sum_days dropped by hand.
      TSummaryState state = check.State(mark, {});
      state.incomplete = true;
      return state;
    }
    try {
      sealed = db.Query(TSummaryCheck::SealedStatement());
    } catch (const std::exception&) {
      // Summaries made before the month rollups: the day rows answer.
    }
  }
  return check.State(mark, days, sealed);
}

TStatisticsRoute RouteOn(Connection& db, const TReportQuery& query, const QString& raw, const QString& summary,
                         bool forceRaw) {
  if (forceRaw || summary.isEmpty()) return {raw, QString(), false};
  return ChooseRoute(raw, summary, SummaryStateOn(db, TSummaryCheck(query)), SummaryStatementBuilder(query));
}

TSummaryCheck DomainListCheck(TSQLSyntax syntax) {
  TReportQuery everyDay(syntax, QStringLiteral("lg"), QStringLiteral("smtp"));
  everyDay.base.fromChecked = false;
  return TSummaryCheck(everyDay);
}

TStatisticsRoute ChooseDomainListRoute(TSQLSyntax syntax, TKeyStatisticsQuery::TDirection direction,
                                       const TSummaryState& state) {
  const QString raw = direction == TKeyStatisticsQuery::TDirection::Sent
                          ? TKeyStatisticsQuery::SentDomainsStatement()
                          : TKeyStatisticsQuery::ReceivedDomainsStatement();
  return ChooseRoute(raw, DomainListSummaryStatement(syntax, direction), state,
                     [syntax, direction](const QList<QDate>& months, const TRawDays& rawDays) {
                       return DomainListSummaryStatement(syntax, direction, months, rawDays);
                     });
}

}  // namespace kvt
