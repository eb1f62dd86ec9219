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

  const int done = syntax == ssSQLite ? runScan(days, spans) : runByStatements(days);
  if (done > 0)
    for (const QString& sql : SummaryStatisticsStatements(syntax)) connection_.Execute(sql);
  return done;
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
      QStringLiteral("SELECT lg_Date,MIN(lg_AI),MAX(lg_AI) FROM smtp WHERE %1 GROUP BY lg_Date")
          .arg(Range(ssSQLite, "lg_Date", first_, last_)));
  for (const QVariantList& row : result.rows) {
    const QDate date = row.value(0).toDate();
    if (!date.isValid()) continue;
    spans[EncodeDate(date.year(), date.month(), date.day())] = {row.value(1).toLongLong(), row.value(2).toLongLong()};
  }
  return spans;
}

// SQLite: one pass over the rows of the range in key order, each day added up in memory and
// written as soon as the pass is beyond its last row; the days done since the last commit are
// committed after each stretch of keys (or Cancel). A full rebuild drops the readers' key
// indexes for the time being: built once at the end, not entry by entry.
int TSummaryRebuild::runScan(const std::vector<TDay>& days, const std::map<TDay, TKeySpan>& spans) {
  TSummaryScan scan;
  std::vector<std::pair<qint64, TDay>> order;  // days by their last key; days without rows first
  for (const TDay day : days) {
    const auto span = spans.find(day);
    order.emplace_back(span == spans.end() ? 0 : span->second.lastAI, day);
    if (span != spans.end()) scan.days.insert(day);
  }
  std::sort(order.begin(), order.end());
  qint64 afterAI = 0, lastAI = 0;
  bool anyRows = false;
  for (const auto& [day, span] : spans) {
    afterAI = anyRows ? std::min(afterAI, span.firstAI - 1) : span.firstAI - 1;
    lastAI = std::max(lastAI, span.lastAI);
    anyRows = true;
  }

  const bool full = !first_ && !last_;
  const auto keys = [this](const QStringList& statements) {
    for (const QString& sql : statements) connection_.Execute(sql);
  };
  if (full) keys(DropSummaryKeyIndexStatements(ssSQLite));
  int done = 0;
  try {
    std::size_t next = 0;
    const auto finishDays = [&](qint64 scannedTo) {
      TSummaryTransaction transaction(connection_);
      while (next < order.size() && order[next].first <= scannedTo && !cancelled_) {
        const TDay day = order[next++].second;
        finishDay(day, scan);
        ++done;
        if (OnProgress) OnProgress({done, int(days.size()), day});
      }
      transaction.Commit();
    };
    finishDays(0);
    while (afterAI < lastAI && !cancelled_) {
      const qint64 to = std::min(lastAI, afterAI + kKeysPerPass);
      connection_.Run([&](QSqlDatabase& db) { scan.Read(db, afterAI, to); });
      afterAI = to;
      finishDays(afterAI);
      // Days whose rows are spread far apart wait long: past the memory bound the largest of them
      // is left to the statements.
      while (scan.KeyCount() > kKeysInMemory) {
        auto largest = scan.open.begin();
        for (auto it = scan.open.begin(); it != scan.open.end(); ++it)
          if (it->second->KeyCount() > largest->second->KeyCount()) largest = it;
        scan.skipped.insert(largest->first);
        scan.open.erase(largest);
      }
    }
  } catch (...) {
    if (full) {
      try {
        keys(CreateSummaryKeyIndexStatements(ssSQLite));
      } catch (const std::exception&) {
        // The first error is the one to report; the next import or rebuild makes them.
      }
    }
    throw;
  }
  if (full) keys(CreateSummaryKeyIndexStatements(ssSQLite));
  return done;
}

void TSummaryRebuild::finishDay(TDay day, TSummaryScan& scan) {
  const auto found = scan.open.find(day);
  std::unique_ptr<TSummaryAggregator> sums;
  if (found != scan.open.end()) {
    sums = std::move(found->second);
    scan.open.erase(found);
  }
  if (!sums || scan.skipped.count(day) || sums->Inexact() || !sums->InexactDays().empty()) {
    for (const QString& sql : RebuildSummaryStatements(ssSQLite, day, day)) connection_.Execute(sql);
    return;
  }
  const QString literal = DayLiteral(day, ssSQLite);
  for (const char* table : {summary::kHourTable, summary::kDomainTable, summary::kAccountTable, summary::kIpTable,
                            summary::kDaysTable})
    connection_.Execute(QStringLiteral("DELETE FROM %1 WHERE sm_Date=%2").arg(QLatin1String(table), literal));
  sums->StoreInto(connection_, {});
  connection_.Execute(QStringLiteral("INSERT INTO smtp_sum_days(sm_Date,sm_State) VALUES(%1,'%2')")
                          .arg(literal, QLatin1String(summary::kClean)));
}

}  // namespace kvt
