#include "db/import_ledger.h"

#include <QDate>
#include <QStringList>

#include <sqlite3.h>

#include "core/kvt_error.h"
#include "core/value_encoders.h"
#include "db/connection.h"
#include "db/sqlite_statement.h"
#include "db/sql_dialect.h"
#include "db/summary_aggregator.h"
#include "db/summary_store.h"
#include "db/summary_tables.h"
#include "db/table_statements.h"

namespace kvt {

namespace {

// SQLite's count of the rows changed on the connection since it opened (sqlite3_total_changes64);
// nullopt on another engine.
std::optional<qint64> SqliteTotalChanges(Connection& connection) {
  std::optional<qint64> changes;
  connection.Run([&](QSqlDatabase& db) {
    if (sqlite3* handle = TSqliteStatement::Handle(db)) changes = sqlite3_total_changes64(handle);
  });
  return changes;
}

// Stored as the column widths allow: the server as the rows keep it, paths cut to 255.
constexpr int kFileNameWidth = 255;

// An SMTP import adds up its summaries in memory up to this many keys (some 150 MB; a day of a
// million log lines makes about 250,000); a larger one rebuilds its days from the stored rows.
constexpr std::size_t kImportSummaryKeys = 1000000;

const char* const kRecordColumns =
    "im_AI,im_LogType,im_Server,im_Program,im_FileName,im_FileSize,im_HeadHash,im_Fingerprint,im_Day,"
    "im_Started,im_Ended,im_State,im_Rows,im_FirstAI,im_LastAI,im_LastDay";

QString Quoted(const QString& text, TSQLSyntax syntax) { return QuotedSQLString(text, syntax); }

QString DayLiteral(TDay day, TSQLSyntax syntax) { return QString::fromStdString(DateLiteral(day, syntax)); }

TDay DayOfDate(const QDate& date) { return EncodeDate(date.year(), date.month(), date.day()); }

// A date and time as a literal of the dialect: the day's literal with the time inside its quotes.
QString DateTimeLiteral(const QDateTime& time, TSQLSyntax syntax) {
  QString literal = DayLiteral(DayOfDate(time.date()), syntax);
  const QChar close = literal.back();
  literal.chop(1);
  return literal + QLatin1Char(' ') + time.time().toString(QStringLiteral("HH:mm:ss")) + close;
}

QString DeleteHead(TSQLSyntax syntax) {
  return syntax == ssMSAccess ? QStringLiteral("DELETE * FROM imports") : QStringLiteral("DELETE FROM imports");
}

QString ServerCondition(const std::optional<QString>& server, TSQLSyntax syntax) {
  if (!server) return {};
  return QStringLiteral(" AND im_Server=") + Quoted(StoredServerName(*server), syntax);
}

QDateTime DateTimeOf(const QVariant& value) {
  if (value.isNull()) return {};
  if (value.typeId() == QMetaType::QString) {
    const QDateTime parsed = QDateTime::fromString(value.toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (parsed.isValid()) return parsed;
  }
  return value.toDateTime();
}

std::optional<qint64> OptionalNumber(const QVariant& value) {
  if (value.isNull()) return std::nullopt;
  return value.toLongLong();
}

QString StoredFileName(const QString& fileName) { return fileName.left(kFileNameWidth); }

TDay DayOfValue(const QVariant& value) {
  const QDate day = value.toDate();
  return day.isValid() ? DayOfDate(day) : 0;
}

// The same log as an earlier import of the same type and server: the same content, or the same
// path beginning with the same day (the log changed in place: cut short, edited, rewritten), or
// the same path whose head still is what that import read (the log has grown since). The same
// path with another day and another head is another log under a reused name.
bool SameLog(const TImportRecord& earlier, const TFileFingerprint& print, TDay day) {
  if (earlier.fingerprint == print.fingerprint) return true;
  if (earlier.fileName != StoredFileName(print.fileName)) return false;
  // The file could not be read then (missing): the same path is all there is to go by.
  if (earlier.fingerprint.isEmpty() || earlier.day == day) return true;
  return earlier.fileSize <= print.size &&
         earlier.headHash == print.HeadHashOf(qMin(earlier.fileSize, TFileFingerprint::kPartSize));
}

}  // namespace

QString StoredServerName(const QString& server) { return server.left(4); }

TImportLedger::TImportLedger(Connection& connection) : connection_(connection) {}

void TImportLedger::EnsureTable() {
  TSummaryStore(connection_).EnsureTables();
  if (!connection_.Tables().contains(QLatin1String(kTableName), Qt::CaseInsensitive)) {
    CreateImportsTable(connection_);
    return;
  }
  // A ledger of a version that recorded one day per import.
  if (!HasStatements(connection_.Syntax())) return;
  const QStringList columns = connection_.Query(QStringLiteral("SELECT * FROM imports WHERE 1=0")).columns;
  if (!columns.contains(QStringLiteral("im_LastDay"), Qt::CaseInsensitive)) AddImportsLastDay(connection_);
}

void TImportLedger::execute(const QString& sql) { connection_.Execute(sql); }

void TImportLedger::run(const QStringList& statements) {
  for (const QString& sql : statements) execute(sql);
}

TImportDecision TImportLedger::Decide(const TImportSource& source, bool reimport) {
  TImportDecision decision;
  if (!source.print) return decision;  // unreadable: the import itself says why
  const TFileFingerprint& print = *source.print;
  const TQueryResult result = connection_.Query(
      QStringLiteral("SELECT %1 FROM imports WHERE im_LogType=? AND im_Server=? AND "
                     "(im_Fingerprint=? OR im_FileName=?) ORDER BY im_AI")
          .arg(QLatin1String(kRecordColumns)),
      {int(source.logType), StoredServerName(source.server), print.fingerprint, StoredFileName(print.fileName)});
  const std::vector<TImportRecord> earlier = ReadImportRecords(result);
  const QString fileName = StoredFileName(print.fileName);
  for (const TImportRecord& record : earlier) {
    if (!record.Finished() || record.fingerprint != print.fingerprint) continue;
    // The newest, preferring this file's own import to a copy's.
    if (!decision.alreadyImported || record.fileName == fileName ||
        decision.alreadyImported->fileName != fileName)
      decision.alreadyImported = record;
  }
  if (decision.alreadyImported && !reimport) {
    decision.importedUnderAnotherName = decision.alreadyImported->fileName != fileName;
    return decision;
  }
  decision.alreadyImported.reset();
  // Content imported already was returned above: every import of the same log left is
  // unfinished, of other content, or to be imported again.
  for (const TImportRecord& record : earlier)
    if (SameLog(record, print, source.day)) decision.replaced.push_back(record);
  return decision;
}

qint64 TImportLedger::maxKey(TLogType logType) {
  const TQueryResult result = connection_.Query(
      QStringLiteral("SELECT MAX(%1) FROM %2").arg(LogKeyColumn(logType), QString::fromStdString(LogTableName(logType))));
  return result.rows.empty() ? 0 : result.rows.front().value(0).toLongLong();
}

std::optional<std::pair<TDay, TDay>> TImportLedger::daysOfKeys(TLogType logType, qint64 firstAI,
                                                               qint64 lastAI) {
  if (lastAI < firstAI) return std::nullopt;
  const TQueryResult result = connection_.Query(
      QStringLiteral("SELECT MIN(%1),MAX(%1) FROM %2 WHERE %3>=%4 AND %3<=%5")
          .arg(LogDateColumn(logType), QString::fromStdString(LogTableName(logType)), LogKeyColumn(logType))
          .arg(firstAI)
          .arg(lastAI));
  if (result.rows.empty()) return std::nullopt;
  const TDay first = DayOfValue(result.rows.front().value(0));
  const TDay last = DayOfValue(result.rows.front().value(1));
  if (first == 0) return std::nullopt;
  return std::pair{first, qMax(first, last)};
}

qint64 TImportLedger::insertRunning(const TImportSource& source, qint64 firstAI) {
  const TSQLSyntax syntax = connection_.Syntax();
  const QString fileName = StoredFileName(source.print ? source.print->fileName : source.fileName);
  const QString now = DateTimeLiteral(QDateTime::currentDateTime(), syntax);
  const QString fileTime = source.print && source.print->modified.isValid()
                               ? DateTimeLiteral(source.print->modified, syntax)
                               : QStringLiteral("NULL");
  QStringList values = {QString::number(int(source.logType)),
                        Quoted(StoredServerName(source.server), syntax),
                        Quoted(source.program, syntax),
                        Quoted(fileName, syntax),
                        QString::number(source.print ? source.print->size : 0),
                        fileTime,
                        Quoted(source.print ? source.print->headHash : QString(), syntax),
                        Quoted(source.print ? source.print->fingerprint : QString(), syntax),
                        DayLiteral(source.day, syntax),
                        now,
                        Quoted(QLatin1String(TImportRecord::kRunning), syntax),
                        QStringLiteral("0"),
                        QString::number(firstAI)};
  execute(QStringLiteral("INSERT INTO imports(im_LogType,im_Server,im_Program,im_FileName,im_FileSize,"
                         "im_FileTime,im_HeadHash,im_Fingerprint,im_Day,im_Started,im_State,im_Rows,"
                         "im_FirstAI) VALUES(") +
          values.join(QLatin1Char(',')) + QLatin1Char(')'));
  // Its key: the newest running record of this file and table (one importer per file at a time).
  const TQueryResult id = connection_.Query(
      QStringLiteral("SELECT MAX(im_AI) FROM imports WHERE im_LogType=? AND im_FileName=? AND im_State=?"),
      {int(source.logType), fileName, QLatin1String(TImportRecord::kRunning)});
  return id.rows.empty() ? 0 : id.rows.front().value(0).toLongLong();
}

long long TImportLedger::Record(const TImportSource& source,
                                const std::function<void(long long& rowsStored)>& import) {
  const TLogType logType = source.logType;
  const TSQLSyntax syntax = connection_.Syntax();
  qint64 firstAI = maxKey(logType) + 1;
  // Keys above the table's last row are handed out again (SQLite reuses them once the top rows are
  // deleted, by hand for instance): no finished record may go on naming them, or deleting that
  // import would take this one's rows.
  execute(QStringLiteral("UPDATE imports SET im_LastAI=%1 WHERE im_LogType=%2 AND im_State<>%3 AND im_LastAI>=%4")
              .arg(firstAI - 1)
              .arg(int(logType))
              .arg(Quoted(QLatin1String(TImportRecord::kRunning), syntax), QString::number(firstAI)));
  const qint64 id = insertRunning(source, firstAI);
  // The record takes the days of the rows stored, when it stored any.
  const auto finish = [this, syntax, id](const char* state, std::optional<qint64> lastAI, long long rows,
                                         std::optional<std::pair<TDay, TDay>> days) {
    const QString daysText = days
                                 ? QStringLiteral(",im_Day=%1,im_LastDay=%2")
                                       .arg(DayLiteral(days->first, syntax), DayLiteral(days->second, syntax))
                                 : QString();
    execute(
        QStringLiteral("UPDATE imports SET im_State=%1,im_Ended=%2,im_Rows=%3,im_LastAI=%4%5 WHERE im_AI=%6")
            .arg(Quoted(QLatin1String(state), syntax), DateTimeLiteral(QDateTime::currentDateTime(), syntax))
            .arg(rows)
            .arg(lastAI ? QString::number(*lastAI) : QStringLiteral("NULL"), daysText)
            .arg(id));
  };

  // The summaries take the SMTP rows in the same lock or transaction. On SQLite the row sink adds
  // them up on their way in; elsewhere (and after a failure) the import's days are rebuilt from
  // the stored rows, which gives each engine's own conversions and collation.
  const bool summarize = logType == ltSMTP && TSummaryStore(connection_).TablesExist();
  std::shared_ptr<TSummaryAggregator> sums;
  std::optional<TImportSummaryScope> sumsScope;
  if (summarize && syntax == ssSQLite) {
    sums = std::make_shared<TSummaryAggregator>();
    sums->keyLimit = kImportSummaryKeys;
    sumsScope.emplace(connection_, sums);
  }
  bool summarized = false;
  std::optional<qint64> rowsChanged;  // by the import's statements, as SQLite counts them
  const auto summarizeStored = [&](bool completed) {
    if (summarize && !summarized)
      TSummaryStore(connection_).SummarizeImport(firstAI, maxKey(logType), completed ? sums.get() : nullptr,
                                                 rowsChanged);
    summarized = true;
  };
  long long rows = 0;
  bool locked = false;
  try {
    LockLogTable(connection_, logType, summarize);
    locked = true;
    // Rows another program stored between reading the last key and the lock are not this
    // import's: start after them. MySQL allows no other table while one is locked, so the
    // ledger is written with the lock released.
    for (qint64 last = maxKey(logType); last + 1 != firstAI; last = maxKey(logType)) {
      UnlockLogTables(connection_);
      locked = false;
      firstAI = last + 1;
      execute(QStringLiteral("UPDATE imports SET im_FirstAI=%1 WHERE im_AI=%2").arg(firstAI).arg(id));
      LockLogTable(connection_, logType, summarize);
      locked = true;
    }
    const std::optional<qint64> changesBefore = sums ? SqliteTotalChanges(connection_) : std::nullopt;
    import(rows);
    if (changesBefore)
      if (const std::optional<qint64> changesAfter = SqliteTotalChanges(connection_))
        rowsChanged = *changesAfter - *changesBefore;
    sumsScope.reset();
    summarizeStored(true);
  } catch (...) {
    // The import's own error is the one to report; the record keeps what was stored.
    std::optional<qint64> lastAI;
    std::optional<std::pair<TDay, TDay>> days;
    try {
      if (locked) lastAI = maxKey(logType);
      try {
        if (lastAI) days = daysOfKeys(logType, firstAI, *lastAI);
      } catch (const std::exception&) {
      }
      // The rows stored before the error stay, and so do their summaries. Without them the rows
      // stay above the mark, which readers see as days not summarized.
      try {
        if (locked) summarizeStored(false);
      } catch (const std::exception&) {
      }
      if (locked) UnlockLogTables(connection_);
      finish(TImportRecord::kFailed, lastAI, rows, days);
    } catch (const std::exception&) {
    }
    throw;
  }
  const qint64 lastAI = maxKey(logType);
  const std::optional<std::pair<TDay, TDay>> days = daysOfKeys(logType, firstAI, lastAI);
  UnlockLogTables(connection_);
  finish(TImportRecord::kDone, lastAI, rows, days);
  return rows;
}

void TImportLedger::DeleteImport(const TImportRecord& import) {
  TSummaryTransaction transaction(connection_);
  TSummaryStore summaries(connection_);
  if (import.firstAI) {
    std::optional<qint64> lastAI = import.lastAI;
    if (!lastAI) {
      // Killed before its end: its rows reach up to where the next import of the table began.
      const TQueryResult next = connection_.Query(
          QStringLiteral("SELECT MIN(im_FirstAI) FROM imports WHERE im_LogType=? AND im_AI>?"),
          {int(import.logType), import.id});
      if (!next.rows.empty() && !next.rows.front().value(0).isNull())
        lastAI = next.rows.front().value(0).toLongLong() - 1;
    }
    const bool smtp = import.logType == ltSMTP && summaries.TablesExist();
    const std::vector<TDay> days =
        smtp ? summaries.DaysOfKeys(*import.firstAI, lastAI, import.server) : std::vector<TDay>{};
    for (const QString& statement :
         DeleteLogRowsStatement(connection_.Syntax(), import.logType, *import.firstAI, lastAI, import.server))
      execute(statement);
    if (smtp) summaries.RebuildDays(days);
  }
  execute(DeleteHead(connection_.Syntax()) + QStringLiteral(" WHERE im_AI=%1").arg(import.id));
  transaction.Commit();
}

void TImportLedger::forgetImports(TLogType logType, const QString& dayCondition) {
  const TSQLSyntax syntax = connection_.Syntax();
  if (!HasStatements(syntax)) return;
  // Also every import none of whose rows is left, whatever day it was recorded for: the rows
  // carry the days of their log lines, the ledger the day that was imported.
  const QString key = LogKeyColumn(logType);
  const QString emptied =
      QStringLiteral("(im_LastAI IS NOT NULL AND im_LastAI>=im_FirstAI AND NOT EXISTS (SELECT %1 FROM %2 "
                     "WHERE %1>=im_FirstAI AND %1<=im_LastAI))")
          .arg(key, QString::fromStdString(LogTableName(logType)));
  execute(DeleteHead(syntax) + QStringLiteral(" WHERE im_LogType=%1 AND (%2 OR %3)")
                                   .arg(int(logType))
                                   .arg(dayCondition, emptied));
}

void TImportLedger::DeleteLogDay(int tableMask, TDay day, const std::optional<QString>& server) {
  TSummaryTransaction transaction(connection_);
  kvt::DeleteLogDay(connection_, tableMask, day, server);
  if (tableMask & kTableMaskSMTP) TSummaryStore(connection_).RebuildDays({day});
  const TSQLSyntax syntax = connection_.Syntax();
  for (int logType = 0; logType < kLogTypeCount; ++logType)
    if (tableMask & (1 << logType))
      forgetImports(TLogType(logType),
                    QStringLiteral("(im_Day=%1%2)").arg(DayLiteral(day, syntax), ServerCondition(server, syntax)));
  transaction.Commit();
}

void TImportLedger::DeleteLogYear(int year, const std::optional<QString>& server) {
  TSummaryTransaction transaction(connection_);
  kvt::DeleteLogYear(connection_, year, server);
  TSummaryStore(connection_).RebuildRange(EncodeDate(year, 1, 1), EncodeDate(year, 12, 31));
  const TSQLSyntax syntax = connection_.Syntax();
  const QString days = QStringLiteral("(im_Day>=%1 AND im_Day<=%2%3)")
                           .arg(DayLiteral(EncodeDate(year, 1, 1), syntax),
                                DayLiteral(EncodeDate(year, 12, 31), syntax), ServerCondition(server, syntax));
  for (int logType = 0; logType < kLogTypeCount; ++logType) forgetImports(TLogType(logType), days);
  transaction.Commit();
}

void TImportLedger::DeleteLogsOlderThan(TLogType logType, int days) {
  const TDay oldest = OldestDayKept(days, LocalToday());
  TSummaryTransaction transaction(connection_);
  kvt::DeleteLogsOlderThan(connection_, logType, days);
  if (logType == ltSMTP) TSummaryStore(connection_).RebuildRange(std::nullopt, AddDays(oldest, -1));
  forgetImports(logType, QStringLiteral("im_Day<") + DayLiteral(oldest, connection_.Syntax()));
  transaction.Commit();
}

void TImportLedger::EmptyLogTable(TLogType logType) {
  const TSQLSyntax syntax = connection_.Syntax();
  TSummaryStore summaries(connection_);
  const bool smtp = logType == ltSMTP && summaries.TablesExist();
  TSummaryTransaction transaction(connection_);
  // SQLite empties a table at once only when no trigger watches its rows.
  const bool withoutTriggers = smtp && syntax == ssSQLite;
  if (withoutTriggers) run(DropSummaryTriggersStatements(syntax));
  kvt::EmptyLogTable(connection_, logType);
  if (withoutTriggers) run(CreateSummaryTriggersStatements(syntax));
  if (smtp) summaries.Empty();
  if (HasStatements(syntax))
    execute(DeleteHead(syntax) + QStringLiteral(" WHERE im_LogType=%1").arg(int(logType)));
  transaction.Commit();
}

std::vector<TImportRecord> TImportLedger::ImportsOfDay(TDay day, const std::optional<QString>& server) {
  QVariantList params;
  const QString sql = ImportsOfDaySql(connection_.Syntax(), day, server, params);
  return ReadImportRecords(connection_.Query(sql, params));
}

QString ImportsOfDaySql(TSQLSyntax syntax, TDay day, const std::optional<QString>& server, QVariantList& params) {
  QString sql = QStringLiteral("SELECT %1 FROM imports WHERE im_Day=%2")
                    .arg(QLatin1String(kRecordColumns), DayLiteral(day, syntax));
  if (server) {
    sql += QStringLiteral(" AND im_Server=?");
    params << StoredServerName(*server);
  }
  return sql + QStringLiteral(" ORDER BY im_AI");
}

QString UnfinishedImportDaysSql(TSQLSyntax syntax, int year, const std::optional<QString>& server,
                                QVariantList& params) {
  QString sql = QStringLiteral("SELECT DISTINCT im_Day FROM imports WHERE im_Day>=%1 AND im_Day<=%2 AND im_State<>?")
                    .arg(DayLiteral(EncodeDate(year, 1, 1), syntax), DayLiteral(EncodeDate(year, 12, 31), syntax));
  params << QLatin1String(TImportRecord::kDone);
  if (server) {
    sql += QStringLiteral(" AND im_Server=?");
    params << StoredServerName(*server);
  }
  return sql;
}

std::vector<TImportRecord> ReadImportRecords(const TQueryResult& result) {
  std::vector<TImportRecord> records;
  for (const QVariantList& row : result.rows) {
    TImportRecord r;
    r.id = row.value(0).toLongLong();
    r.logType = TLogType(qBound(0, row.value(1).toInt(), kLogTypeCount - 1));
    r.server = row.value(2).toString().trimmed();  // char(4) pads on some servers
    r.program = row.value(3).toString();
    r.fileName = row.value(4).toString();
    r.fileSize = row.value(5).toLongLong();
    r.headHash = row.value(6).toString();
    r.fingerprint = row.value(7).toString();
    r.day = DayOfValue(row.value(8));
    r.started = DateTimeOf(row.value(9));
    r.ended = DateTimeOf(row.value(10));
    r.state = row.value(11).toString();
    r.rows = row.value(12).toLongLong();
    r.firstAI = OptionalNumber(row.value(13));
    r.lastAI = OptionalNumber(row.value(14));
    r.lastDay = DayOfValue(row.value(15));
    records.push_back(r);
  }
  return records;
}

}  // namespace kvt
