#include "db/summary_rebuild.h"

#include <QDate>

#include <QSqlDatabase>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "core/kvt_error.h"
#include "core/value_encoders.h"
#include "db/connection.h"
#include "db/summary_months.h"
#include "db/summary_rollups.h"
#include "db/summary_scan.h"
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
  // A day that is no date is never summarized (its rows stay dirty and are answered raw).
  for (const QVariantList& row : connection.Query(sql).rows)
    if (const std::optional<TDay> day = SummaryDayOfValue(row.value(0))) days.push_back(*day);
  return days;
}

// The sums of a full rebuild are written again at once, so the pages their deletion frees need not
// be overwritten with zeros first (Debian's SQLite does so by default): that took longer than
// the deletion itself. Deleted cells are still cleared where their page is written anyway, and
// the connection's own setting comes back at the end of the scope.
class TFastSecureDelete {
 public:
  explicit TFastSecureDelete(Connection& connection)
      : connection_(connection), setting_(settingOf(connection)) {
    connection_.Execute(QStringLiteral("PRAGMA secure_delete=FAST"));
  }
  ~TFastSecureDelete() {
    try {
      if (!setting_.isNull()) connection_.Execute(QStringLiteral("PRAGMA secure_delete=%1").arg(setting_.toInt()));
    } catch (const std::exception&) {
      // The connection is failing: what failed is reported by the caller.
    }
  }
  TFastSecureDelete(const TFastSecureDelete&) = delete;
  TFastSecureDelete& operator=(const TFastSecureDelete&) = delete;

 private:
  static QVariant settingOf(Connection& connection) {
    const TQueryResult result = connection.Query(QStringLiteral("PRAGMA secure_delete"));
    return result.rows.empty() ? QVariant() : result.rows.front().value(0);
  }

  Connection& connection_;
  const QVariant setting_;
};

}  // namespace

TSummaryRebuild::TSummaryRebuild(Connection& connection, std::optional<TDay> first, std::optional<TDay> last)
    : connection_(connection), first_(first), last_(last) {}

TSummaryRebuild::~TSummaryRebuild() = default;

int TSummaryRebuild::Run() {
  const TSQLSyntax syntax = connection_.Syntax();
  TSummaryStore store(connection_);
  if (!connection_.Tables().contains(QStringLiteral("smtp"), Qt::CaseInsensitive))
    throw TError("The database has no smtp table to summarize.");
  store.EnsureTables();

  // The days to rebuild: those with rows, and those whose summaries or state are left from rows
  // that are gone. SQLite reads with them the first and last key of each day's rows.
  std::map<TDay, TKeySpan> spans;
  std::vector<TDay> days;
  if (syntax == ssSQLite) {
    spans = daySpans();
    for (const auto& [day, span] : spans) days.push_back(day);
  } else {
    days = Days(connection_,
                QStringLiteral("SELECT DISTINCT lg_Date FROM smtp WHERE %1").arg(Range(syntax, "lg_Date", first_, last_)));
  }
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
    std::optional<qint64> mark = store.Mark();
    // A mark above the highest key: the table was emptied or replaced without triggers.
    if (mark && *mark > 0) {
      const TQueryResult newest = connection_.Query(QStringLiteral("SELECT MAX(lg_AI) FROM smtp"));
      if (newest.rows.empty() || newest.rows.front().value(0).isNull() ||
          newest.rows.front().value(0).toLongLong() < *mark)
        mark.reset();
    }
    forgetUnreadableDaysGone();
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
    try {
      connection_.Execute(QStringLiteral("INSERT INTO smtp_sum_days(sm_Date,sm_State) ") + unheld);
    } catch (const std::exception&) {
      // A day the engine will not copy (a zero date on a strict MySQL): the days that are dates.
      connection_.Execute(QStringLiteral("INSERT INTO smtp_sum_days(sm_Date,sm_State) ") + unheld +
                          QStringLiteral(" AND lg_Date>=") + DayLiteral(EncodeDate(1, 1, 1), syntax));
    }
    store.SetMark();
    start.Commit();
  }

  const int done = syntax == ssSQLite && worthOnePass(spans) ? runScan(days, spans) : runByStatements(days);
  if (!cancelled_) TSummaryMonths(connection_).SealPast(true, rollups_.get());
  rollups_.reset();
  return done;
}

// A day that is no date stays dirty while it has rows (they are answered raw); once they are
// gone, or fixed, its state goes.
void TSummaryRebuild::forgetUnreadableDaysGone() {
  const TSQLSyntax syntax = connection_.Syntax();
  for (const QVariantList& row :
       connection_.Query(QStringLiteral("SELECT sm_Date FROM smtp_sum_days WHERE sm_State='dirty'")).rows) {
    const QVariant value = row.value(0);
    if (value.isNull() || SummaryDayOfValue(value)) continue;
    const bool text = value.typeId() == QMetaType::QString;
    if (!text && syntax != ssMySQL) continue;
    const QString day = text ? QStringLiteral("?") : QStringLiteral("'0000-00-00'");
    const QVariantList params = text ? QVariantList{value, value} : QVariantList{};
    connection_.Query(QStringLiteral("DELETE FROM smtp_sum_days WHERE sm_Date=%1 AND NOT EXISTS (SELECT 1 FROM smtp "
                                     "WHERE lg_Date=%1)")
                          .arg(day),
                      params);
  }
}

// One pass reads every row between the range's first and last key, its days' or not: worth it
// unless rows of other days are most of them (a range whose days were imported far apart).
bool TSummaryRebuild::worthOnePass(const std::map<TDay, TKeySpan>& spans) {
  qint64 first = 0, last = 0, rows = 0;
  for (const auto& [day, span] : spans) {
    first = rows == 0 ? span.firstAI : std::min(first, span.firstAI);
    last = std::max(last, span.lastAI);
    rows += span.rows;
  }
  return rows == 0 || last - first + 1 <= 2 * rows;
}

int TSummaryRebuild::runByStatements(const std::vector<TDay>& days) {
  int done = 0;
  for (const TDay day : days) {
    if (cancelled_) break;
    TSummaryTransaction transaction(connection_);
    for (const QString& sql : RebuildSummaryStatements(connection_.Syntax(), day, day)) connection_.Execute(sql);
    transaction.Commit();
    ++done;
    if (OnProgress) OnProgress({done, int(days.size()), day});
  }
  return done;
}

std::map<TDay, TSummaryRebuild::TKeySpan> TSummaryRebuild::daySpans() {
  // Through the day index, which holds the keys: no row is read.
  std::map<TDay, TKeySpan> spans;
  const TQueryResult result = connection_.Query(
      QStringLiteral("SELECT lg_Date,MIN(lg_AI),MAX(lg_AI),COUNT(*) FROM smtp WHERE %1 GROUP BY lg_Date")
          .arg(Range(ssSQLite, "lg_Date", first_, last_)));
  for (const QVariantList& row : result.rows) {
    const std::optional<TDay> day = SummaryDayOfValue(row.value(0));
    if (!day) continue;
    spans[*day] = {row.value(1).toLongLong(), row.value(2).toLongLong(),
                                                                row.value(3).toLongLong()};
  }
  return spans;
}

// SQLite: one pass over the rows of the range in key order, on a reading connection of its own,
// each day added up in memory and written here as soon as the reading is beyond its last row,
// while the next stretch of rows is read; the days each stretch finished are one transaction.
//
// A full rebuild first empties the sum tables and marks every day dirty (answered from the rows
// until it is written again; so also after a Cancel): rows are then appended at the end of their
// tables and of their day index, in the order of the keys, which is nearly that of the days. It
// adds up the months of the days it writes, to seal them without reading the days again. Days it
// cannot add up itself are rebuilt by statements after the scan.
int TSummaryRebuild::runScan(const std::vector<TDay>& days, const std::map<TDay, TKeySpan>& spans) {
  std::vector<std::pair<qint64, TDay>> withRows;  // by their last key
  qint64 afterAI = 0, lastAI = 0;
  for (const auto& [day, span] : spans) {
    withRows.emplace_back(span.lastAI, day);
    afterAI = withRows.size() == 1 ? span.firstAI - 1 : std::min(afterAI, span.firstAI - 1);
    lastAI = std::max(lastAI, span.lastAI);
  }
  std::sort(withRows.begin(), withRows.end());

  const bool full = !first_ && !last_;
  if (full) rollups_ = std::make_unique<TSummaryRollups>();
  int done = 0;
  std::vector<TDay> byStatements;  // full rebuild: after the scan
  const auto progress = [&](TDay day) {
    ++done;
    if (OnProgress) OnProgress({done, int(days.size()), day});
  };
  const auto finish = [&](std::vector<TFinishedDay>& finished) {
    TSummaryTransaction transaction(connection_);
    for (TFinishedDay& day : finished) {
      if (cancelled_) break;
      if (full && !written(day.sums.get())) {
        byStatements.push_back(day.day);
        rollups_->Drop(day.day);
        continue;
      }
      if (full) rollups_->Add(*day.sums);
      finishDay(day.day, std::move(day.sums), full);
      progress(day.day);
    }
    transaction.Commit();
  };
  // Days without rows: only what is left of them goes.
  std::vector<TFinishedDay> empty;
  for (const TDay day : days)
    if (!spans.count(day)) empty.push_back({day, nullptr});
  finish(empty);
  if (withRows.empty() || cancelled_) return done;

  if (full) {
    TSummaryTransaction start(connection_);
    {
      const TFastSecureDelete fast(connection_);
      for (const char* table : {summary::kHourTable, summary::kDomainTable, summary::kAccountTable, summary::kIpTable})
        connection_.Execute(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
    }
    connection_.Execute(QStringLiteral("UPDATE smtp_sum_days SET sm_State='dirty'"));
    for (const auto& [day, span] : spans)
      connection_.Execute(QStringLiteral("INSERT INTO smtp_sum_days(sm_Date,sm_State) VALUES(%1,'dirty') ON "
                                         "CONFLICT(sm_Date) DO NOTHING")
                              .arg(DayLiteral(day, ssSQLite)));
    start.Commit();
  }
  {
    TSummaryReader reader(connection_.ConnectionString(), withRows, afterAI, lastAI, kKeysPerPass, kKeysInMemory);
    std::vector<TFinishedDay> finished;
    while (!cancelled_ && reader.Next(finished)) finish(finished);
  }
  for (const TDay day : byStatements) {
    if (cancelled_) break;
    TSummaryTransaction transaction(connection_);
    finishDay(day, nullptr, false);
    transaction.Commit();
    progress(day);
  }
  return done;
}

bool TSummaryRebuild::written(const TSummaryAggregator* sums) {
  return sums && !sums->Inexact() && sums->InexactDays().empty();
}

// A day's summaries from its sums, or by statements from its rows when there are none it can
// write. emptied: a full rebuild has taken every summary row already, and the day is dirty.
void TSummaryRebuild::finishDay(TDay day, std::unique_ptr<TSummaryAggregator> sums, bool emptied) {
  if (!written(sums.get())) {
    for (const QString& sql : RebuildSummaryStatements(ssSQLite, day, day)) connection_.Execute(sql);
    return;
  }
  const QString literal = DayLiteral(day, ssSQLite);
  if (!emptied)
    for (const char* table : {summary::kHourTable, summary::kDomainTable, summary::kAccountTable, summary::kIpTable})
      connection_.Execute(QStringLiteral("DELETE FROM %1 WHERE sm_Date=%2").arg(QLatin1String(table), literal));
  sums->StoreInto(connection_, {});
  connection_.Execute(QStringLiteral("DELETE FROM smtp_sum_days WHERE sm_Date=%1").arg(literal));
  connection_.Execute(QStringLiteral("INSERT INTO smtp_sum_days(sm_Date,sm_State) VALUES(%1,'%2')")
                          .arg(literal, QLatin1String(summary::kClean)));
}

}  // namespace kvt
