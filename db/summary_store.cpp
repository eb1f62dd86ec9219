#include "db/summary_store.h"

#include <QDate>
#include <QDateTime>
#include <QStringList>

#include <algorithm>
#include <set>

#include "core/date_time.h"
#include "core/value_encoders.h"
#include "db/connection.h"
#include "db/sql_dialect.h"
#include "db/summary_aggregator.h"
#include "db/summary_months.h"
#include "db/summary_tables.h"

namespace kvt {

namespace {

// "already exists" of a table, index or trigger another writer made meanwhile, in the words of
// SQLite and MySQL ("Table ... already exists", "Trigger ... already exists"), MySQL's index
// ("Duplicate key name") and SQL Server's ("There is already an object named ...").
bool AlreadyExists(const std::exception& error) {
  const QString message = QString::fromUtf8(error.what());
  return message.contains(QLatin1String("already exists"), Qt::CaseInsensitive) ||
         message.contains(QLatin1String("Duplicate key name"), Qt::CaseInsensitive) ||
         message.contains(QLatin1String("There is already an object"), Qt::CaseInsensitive);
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

// MySQL: the writers that make or mend the summary tables take turns (a named lock of the
// server), so that one's emptying never meets another's rows or statements halfway (InnoDB
// would end one of two such transactions as a deadlock). Elsewhere nothing.
class TMakingTurn {
 public:
  explicit TMakingTurn(Connection& connection) : connection_(connection) {
    if (connection_.Syntax() != ssMySQL) return;
    try {
      const TQueryResult got = connection_.Query(QStringLiteral("SELECT GET_LOCK('kvt_summary_tables',60)"));
      held_ = !got.rows.empty() && got.rows.front().value(0).toInt() == 1;
    } catch (const std::exception&) {
      // Without the turn every statement still tolerates another writer's.
    }
  }
  ~TMakingTurn() {
    if (!held_) return;
    try {
      connection_.Query(QStringLiteral("SELECT RELEASE_LOCK('kvt_summary_tables')"));
    } catch (const std::exception&) {
    }
  }
  TMakingTurn(const TMakingTurn&) = delete;
  TMakingTurn& operator=(const TMakingTurn&) = delete;

 private:
  Connection& connection_;
  bool held_ = false;
};

}  // namespace

std::optional<TDay> SummaryDayOfValue(const QVariant& value) {
  if (value.isNull()) return std::nullopt;
  QDate date;
  if (value.typeId() == QMetaType::QDate)
    date = value.toDate();
  else if (value.typeId() == QMetaType::QDateTime)
    date = value.toDateTime().date();
  else if (const QString text = value.toString(); text.size() == 10)
    date = QDate::fromString(text, Qt::ISODate);
  TDay day = 0;
  if (!date.isValid() || !TryEncodeDate(date.year(), date.month(), date.day(), day)) return std::nullopt;
  return day;
}

TSummaryStore::TSummaryStore(Connection& connection) : connection_(connection) {}

void TSummaryStore::run(const QStringList& statements) {
  for (const QString& sql : statements) connection_.Execute(sql);
}

std::vector<TDay> TSummaryStore::days(const QString& sql) {
  std::vector<TDay> result;
  for (const QVariantList& row : connection_.Query(sql).rows)
    if (const std::optional<TDay> day = SummaryDayOfValue(row.value(0))) result.push_back(*day);
  std::sort(result.begin(), result.end());
  result.erase(std::unique(result.begin(), result.end()), result.end());
  return result;
}

bool TSummaryStore::TablesExist() {
  return connection_.Tables().contains(QLatin1String(summary::kMarkTable), Qt::CaseInsensitive);
}

void TSummaryStore::runCreating(const QStringList& statements) {
  for (const QString& sql : statements) {
    try {
      connection_.Execute(sql);
    } catch (const std::exception& error) {
      if (!AlreadyExists(error)) throw;
    }
  }
}

void TSummaryStore::EnsureTables() {
  const TSQLSyntax syntax = connection_.Syntax();
  if (!HasStatements(syntax)) return;
  const TMakingTurn turn(connection_);
  const QStringList tables = connection_.Tables();
  if (!tables.contains(QStringLiteral("smtp"), Qt::CaseInsensitive)) return;
  const bool hadMark = tables.contains(QLatin1String(summary::kMarkTable), Qt::CaseInsensitive);
  const auto missing = [&](const char* table) { return !tables.contains(QLatin1String(table), Qt::CaseInsensitive); };
  bool dayTableMissing = false;
  bool rollupMissing = false;
  for (const char* table : {summary::kHourTable, summary::kDomainTable, summary::kAccountTable, summary::kIpTable,
                            summary::kDaysTable})
    dayTableMissing = dayTableMissing || missing(table);
  for (const char* table : {summary::kDailyTable, summary::kHourSlotsTable, summary::kDomainMonthTable,
                            summary::kAccountMonthTable, summary::kIpMonthTable, summary::kSealedTable,
                            summary::kPartialTable})
    rollupMissing = rollupMissing || missing(table);
  if (hadMark) {
    // Summary tables of an earlier version: the day tables' reader keys go.
    for (const QString& sql : DropRetiredSummaryIndexStatements(syntax)) {
      try {
        connection_.Execute(sql);
      } catch (const std::exception&) {
        // Already done (only SQLite says IF EXISTS).
      }
    }
  }
  if (!hadMark || dayTableMissing || rollupMissing) runCreating(CreateSummaryTablesStatements(syntax));
  // A day table dropped by hand took sums of every day with it: nothing summarized counts until
  // a rebuild (readers answer from the rows, the next import builds its own days). A rollup
  // table dropped: no month is sealed until its days are added up again.
  if (hadMark && dayTableMissing) connection_.Execute(QStringLiteral("DELETE FROM smtp_sum_mark"));
  if (hadMark && rollupMissing) {
    connection_.Execute(QStringLiteral("DELETE FROM smtp_sum_sealed"));
    connection_.Execute(QStringLiteral("DELETE FROM smtp_sum_partial"));
  }
  ensureTriggers(hadMark);
}

std::map<QString, QString> TSummaryStore::triggersOnSmtp(bool& listed) {
  std::map<QString, QString> triggers;
  listed = true;
  QString sql;
  switch (connection_.Syntax()) {
    case ssSQLite:
      sql = QStringLiteral("SELECT name,sql FROM sqlite_master WHERE type='trigger' AND tbl_name='smtp'");
      break;
    case ssMySQL:
      sql = QStringLiteral("SELECT TRIGGER_NAME,ACTION_STATEMENT FROM information_schema.TRIGGERS WHERE "
                           "TRIGGER_SCHEMA=DATABASE() AND EVENT_OBJECT_TABLE='smtp'");
      break;
    default:
      listed = false;
      return triggers;
  }
  for (const QVariantList& row : connection_.Query(sql).rows)
    triggers[row.value(0).toString().toLower()] = row.value(1).toString();
  return triggers;
}

void TSummaryStore::ensureTriggers(bool markNeedsThem) {
  const TSQLSyntax syntax = connection_.Syntax();
  const QStringList names = SummaryTriggerNames(syntax);
  const QStringList texts = CreateSummaryTriggersStatements(syntax);
  const QStringList drops = DropSummaryTriggersStatements(syntax);
  bool listed = false;
  const std::map<QString, QString> existing = triggersOnSmtp(listed);
  bool anyThere = false;
  for (const QString& name : names) anyThere = anyThere || existing.count(name);
  for (qsizetype i = 0; i < names.size(); ++i) {
    const auto found = existing.find(names[i]);
    // SQLite keeps the whole CREATE text, MySQL the body after FOR EACH ROW.
    if (found != existing.end() && !found->second.isEmpty() && texts[i].endsWith(found->second.trimmed())) continue;
    if (found != existing.end() || !listed) {
      try {
        connection_.Execute(drops[i]);
      } catch (const std::exception&) {
        // Not there (SQL Server has no IF EXISTS): nothing to replace.
      }
    }
    runCreating({texts[i]});
  }
  // No trigger of ours on smtp, yet summaries with a mark: the smtp table was dropped and made
  // again (or restored) without them, and what changed meanwhile is unknown.
  if (markNeedsThem && listed && !anyThere) connection_.Execute(QStringLiteral("DELETE FROM smtp_sum_mark"));
}

void TSummaryStore::CreateForNewTable() {
  const TSQLSyntax syntax = connection_.Syntax();
  // Several importers may create a new database at once: whatever another made stays, and the
  // summaries are emptied only while smtp has no row (leftovers of a table dropped by hand).
  // MySQL: another importer's rows are stored in its table lock, which this reading waits for.
  const TMakingTurn turn(connection_);
  runCreating(CreateSummaryTablesStatements(syntax));
  ensureTriggers(false);
  TSummaryTransaction transaction(connection_);
  const QString first = syntax == ssMSSQLServer ? QStringLiteral("SELECT TOP 1 lg_AI FROM smtp")
                                                : QStringLiteral("SELECT lg_AI FROM smtp LIMIT 1");
  if (connection_.Query(first).rows.empty()) {
    run(EmptySummariesStatements(syntax));
    run({FirstMarkStatement(syntax)});
  }
  transaction.Commit();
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
  // Keys restarted at or below the mark: the table was emptied or replaced without triggers
  // (TRUNCATE), and nothing summarized is known to hold.
  if (!mark || *mark >= firstAI) {
    run(EmptySummariesStatements(syntax));
    markUnreadableDays(QStringLiteral("lg_AI<%1").arg(firstAI));
    unheld = days(QStringLiteral("SELECT DISTINCT lg_Date FROM smtp WHERE lg_AI<%1").arg(firstAI));
  } else if (*mark < firstAI - 1) {
    unheld = days(QStringLiteral("SELECT DISTINCT lg_Date FROM smtp WHERE lg_AI>%1 AND lg_AI<%2").arg(*mark).arg(firstAI));
    markUnreadableDays(QStringLiteral("lg_AI>%1 AND lg_AI<%2").arg(*mark).arg(firstAI));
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

void TSummaryStore::markUnreadableDays(const QString& rows) {
  // Such a day is never summarized; its rows answer while it is dirty. Some engines refuse to
  // copy the value (a strict MySQL with a zero date): then only the rows' day stays unknown,
  // which no writer may fail on.
  std::vector<QVariant> unreadable;
  for (const QVariantList& row :
       connection_.Query(QStringLiteral("SELECT DISTINCT lg_Date FROM smtp WHERE %1 AND lg_Date IS NOT NULL").arg(rows))
           .rows)
    if (!SummaryDayOfValue(row.value(0))) unreadable.push_back(row.value(0));
  if (unreadable.empty()) return;
  try {
    connection_.Execute(QStringLiteral("INSERT INTO smtp_sum_days(sm_Date,sm_State) SELECT DISTINCT lg_Date,'dirty' FROM "
                                       "smtp WHERE %1 AND lg_Date IS NOT NULL AND lg_Date NOT IN (SELECT sm_Date FROM "
                                       "smtp_sum_days)")
                            .arg(rows));
  } catch (const std::exception&) {
  }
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
    if (const std::optional<TDay> day = SummaryDayOfValue(row.value(0))) freshness.unsummarized.push_back(*day);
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
