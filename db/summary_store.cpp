#include "db/summary_store.h"

#include <QDate>
#include <QStringList>

#include <algorithm>
#include <set>

#include "core/value_encoders.h"
#include "db/connection.h"
#include "db/sql_dialect.h"
#include "db/summary_aggregator.h"
#include "db/summary_months.h"
#include "db/summary_tables.h"

namespace kvt {

namespace {

TDay DayOfValue(const QVariant& value) {
  const QDate date = value.toDate();
  return EncodeDate(date.year(), date.month(), date.day());
}

QString DayLiteral(TDay day, TSQLSyntax syntax) { return QString::fromStdString(DateLiteral(day, syntax)); }

// Runs of consecutive days, each rebuilt by one range.
std::vector<std::pair<TDay, TDay>> Runs(std::vector<TDay> days) {
  std::sort(days.begin(), days.end());
  days.erase(std::unique(days.begin(), days.end()), days.end());
  std::vector<std::pair<TDay, TDay>> runs;
  for (const TDay day : days) {
    if (!runs.empty() && runs.back().second + 1 == day)
      runs.back().second = day;
    else
      runs.emplace_back(day, day);
  }
  return runs;
}

}  // namespace

TSummaryStore::TSummaryStore(Connection& connection) : connection_(connection) {}

void TSummaryStore::run(const QStringList& statements) {
  for (const QString& sql : statements) connection_.Execute(sql);
}

std::vector<TDay> TSummaryStore::days(const QString& sql) {
  std::vector<TDay> result;
  for (const QVariantList& row : connection_.Query(sql).rows)
    if (!row.value(0).isNull()) result.push_back(DayOfValue(row.value(0)));
  std::sort(result.begin(), result.end());
  result.erase(std::unique(result.begin(), result.end()), result.end());
  return result;
}

bool TSummaryStore::TablesExist() {
  return connection_.Tables().contains(QLatin1String(summary::kMarkTable), Qt::CaseInsensitive);
}

void TSummaryStore::EnsureTables() {
  const TSQLSyntax syntax = connection_.Syntax();
  if (!HasStatements(syntax)) return;
  const QStringList tables = connection_.Tables();
  if (!tables.contains(QStringLiteral("smtp"), Qt::CaseInsensitive)) return;
  if (tables.contains(QLatin1String(summary::kMarkTable), Qt::CaseInsensitive)) {
    // Summary tables of an earlier version: the month rollups come, the day tables' reader keys go.
    for (const QString& sql : DropRetiredSummaryIndexStatements(syntax) + CreateMonthRollupStatements(syntax)) {
      try {
        connection_.Execute(sql);
      } catch (const std::exception&) {
        // Already done (only SQLite says IF [NOT] EXISTS).
      }
    }
    return;
  }
  run(CreateSummaryTablesStatements(syntax));
  // Triggers left from summary tables dropped by hand would refuse their new twins.
  for (const QString& sql : DropSummaryTriggersStatements(syntax)) {
    try {
      connection_.Execute(sql);
    } catch (const std::exception&) {
    }
  }
  run(CreateSummaryTriggersStatements(syntax));
}

void TSummaryStore::CreateForNewTable() {
  const TSQLSyntax syntax = connection_.Syntax();
  for (const QString& sql : DropSummaryTriggersStatements(syntax) + DropSummaryTablesStatements(syntax)) {
    try {
      connection_.Execute(sql);
    } catch (const std::exception&) {
      // Not there: nothing to drop.
    }
  }
  run(CreateSummariesOfNewTableStatements(syntax));
}

std::optional<qint64> TSummaryStore::Mark() {
  const TQueryResult result = connection_.Query(SummaryMarkSql());
  if (result.rows.empty() || result.rows.front().value(0).isNull()) return std::nullopt;
  return result.rows.front().value(0).toLongLong();
}

void TSummaryStore::SetMark() { run(RebuildMarkStatements(connection_.Syntax())); }

void TSummaryStore::SummarizeImport(qint64 firstAI, qint64 lastAI) { SummarizeImport(firstAI, lastAI, nullptr); }

void TSummaryStore::SummarizeImport(qint64 firstAI, qint64 lastAI, const TSummaryAggregator* rows,
                                    std::optional<qint64> rowsChanged) {
  const TSQLSyntax syntax = connection_.Syntax();
  const std::optional<qint64> mark = Mark();
  const QString dirty = QStringLiteral("'") + QLatin1String(summary::kDirty) + QLatin1Char('\'');
  // Days of rows this import did not store and the summaries do not hold: dirty, so that moving
  // the mark past them hides nothing.
  std::vector<TDay> unheld;
  if (!mark) {
    run(EmptySummariesStatements(syntax));
    unheld = days(QStringLiteral("SELECT DISTINCT lg_Date FROM smtp WHERE lg_AI<%1").arg(firstAI));
  } else if (*mark < firstAI - 1) {
    unheld = days(QStringLiteral("SELECT DISTINCT lg_Date FROM smtp WHERE lg_AI>%1 AND lg_AI<%2").arg(*mark).arg(firstAI));
  }
  const std::vector<TDay> dirtyBefore =
      days(QStringLiteral("SELECT sm_Date FROM smtp_sum_days WHERE sm_State=%1").arg(dirty));
  for (const TDay day : unheld) {
    if (std::binary_search(dirtyBefore.begin(), dirtyBefore.end(), day)) continue;
    const QString literal = DayLiteral(day, syntax);
    connection_.Execute(QStringLiteral("DELETE FROM smtp_sum_days WHERE sm_Date=%1").arg(literal));
    connection_.Execute(
        QStringLiteral("INSERT INTO smtp_sum_days(sm_Date,sm_State) VALUES(%1,%2)").arg(literal, dirty));
  }
  if (lastAI >= firstAI) {
    const bool added = rows && holdsExactly(*rows, firstAI, lastAI, rowsChanged);
    const std::vector<TDay> stored =
        added ? std::vector<TDay>(rows->Days().begin(), rows->Days().end())
              : days(QStringLiteral("SELECT DISTINCT lg_Date FROM smtp WHERE lg_AI>=%1 AND lg_AI<=%2")
                         .arg(firstAI)
                         .arg(lastAI));
    std::vector<TDay> rebuilt;
    std::set<TDay> left;  // days whose summaries the import's sums must not touch
    for (const TDay day : stored) {
      const bool wasDirty = std::binary_search(dirtyBefore.begin(), dirtyBefore.end(), day) ||
                            std::binary_search(unheld.begin(), unheld.end(), day);
      if (wasDirty) left.insert(day);
      if (!wasDirty && (!added || rows->InexactDays().count(day))) rebuilt.push_back(day);
    }
    if (added) {
      left.insert(rebuilt.begin(), rebuilt.end());
      rows->StoreInto(connection_, left);
      for (const TDay day : stored)
        if (!left.count(day)) markClean(day);
    }
    for (const auto& [first, last] : Runs(rebuilt)) run(RebuildSummaryStatements(syntax, first, last));
  }
  run(RebuildMarkStatements(syntax));
  TSummaryMonths(connection_).SealPast();
}

bool TSummaryStore::holdsExactly(const TSummaryAggregator& rows, qint64 firstAI, qint64 lastAI,
                                 std::optional<qint64> rowsChanged) {
  if (rows.Inexact() || connection_.Syntax() != ssSQLite) return false;
  // Every row taken stored, nothing else changed: no count needed (it took 1% of an import).
  if (rowsChanged == rows.RowsTaken() && lastAI - firstAI + 1 == rows.RowsTaken()) return true;
  const TQueryResult count = connection_.Query(
      QStringLiteral("SELECT COUNT(*) FROM smtp WHERE lg_AI>=%1 AND lg_AI<=%2").arg(firstAI).arg(lastAI));
  return !count.rows.empty() && count.rows.front().value(0).toLongLong() == rows.RowsTaken();
}

void TSummaryStore::markClean(TDay day) {
  // A day summarized before keeps its state (clean: dirty days take no sums).
  connection_.Execute(QStringLiteral("INSERT INTO smtp_sum_days(sm_Date,sm_State) SELECT %1,'%2' WHERE NOT EXISTS "
                                     "(SELECT 1 FROM smtp_sum_days WHERE sm_Date=%1)")
                          .arg(DayLiteral(day, connection_.Syntax()), QLatin1String(summary::kClean)));
}

std::vector<TDay> TSummaryStore::DaysOfKeys(qint64 firstAI, std::optional<qint64> lastAI, const QString& server) {
  QString sql = QStringLiteral("SELECT DISTINCT lg_Date FROM smtp WHERE lg_AI>=%1").arg(firstAI);
  if (lastAI) sql += QStringLiteral(" AND lg_AI<=%1").arg(*lastAI);
  sql += QStringLiteral(" AND lg_Server=") + QuotedSQLString(server.left(4), connection_.Syntax());
  return days(sql);
}

void TSummaryStore::RebuildDays(const std::vector<TDay>& days) {
  if (!TablesExist() || !Mark()) return;
  for (const auto& [first, last] : Runs(days)) run(RebuildSummaryStatements(connection_.Syntax(), first, last));
  TSummaryMonths(connection_).SealPast();
}

void TSummaryStore::RebuildRange(std::optional<TDay> first, std::optional<TDay> last) {
  if (!TablesExist() || !Mark()) return;
  run(RebuildSummaryStatements(connection_.Syntax(), first, last));
  TSummaryMonths(connection_).SealPast();
}

void TSummaryStore::Empty() {
  if (!TablesExist()) return;
  run(EmptySummariesStatements(connection_.Syntax()));
  if (!Mark()) connection_.Execute(QStringLiteral("INSERT INTO smtp_sum_mark(sm_LastAI) VALUES(0)"));
}

TSummaryFreshness ReadSummaryFreshness(Connection& connection, std::optional<TDay> first, std::optional<TDay> last) {
  TSummaryFreshness freshness;
  if (!connection.Tables().contains(QLatin1String(summary::kMarkTable), Qt::CaseInsensitive)) return freshness;
  const std::optional<qint64> mark = TSummaryStore(connection).Mark();
  if (!mark) return freshness;
  freshness.built = true;
  for (const QVariantList& row :
       connection.Query(UnsummarizedDaysSql(connection.Syntax(), *mark, first, last)).rows)
    if (!row.value(0).isNull()) freshness.unsummarized.push_back(DayOfValue(row.value(0)));
  std::sort(freshness.unsummarized.begin(), freshness.unsummarized.end());
  freshness.unsummarized.erase(std::unique(freshness.unsummarized.begin(), freshness.unsummarized.end()),
                               freshness.unsummarized.end());
  return freshness;
}

namespace {

QString BeginStatement(TSQLSyntax syntax) {
  switch (syntax) {
    case ssSQLite: return QStringLiteral("BEGIN IMMEDIATE");
    case ssMySQL: return QStringLiteral("START TRANSACTION");
    case ssMSSQLServer: return QStringLiteral("BEGIN TRANSACTION");
    default: return {};
  }
}

}  // namespace

TSummaryTransaction::TSummaryTransaction(Connection& connection) : connection_(connection) {
  const QString begin = BeginStatement(connection_.Syntax());
  if (begin.isEmpty()) return;
  connection_.Execute(begin);
  open_ = true;
}

TSummaryTransaction::~TSummaryTransaction() {
  if (!open_) return;
  try {
    connection_.Execute(QStringLiteral("ROLLBACK"));
  } catch (const std::exception&) {
    // The error that left the transaction open is the one to report.
  }
}

void TSummaryTransaction::Commit() {
  if (!open_) return;
  connection_.Execute(QStringLiteral("COMMIT"));
  open_ = false;
}

}  // namespace kvt
