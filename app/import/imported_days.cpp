/*
 * Reads what the import window's calendar shows, using asynchronous queries that each borrow the
 * caller's connection through TQueryTask and answer on the context object's thread.
 * LoadImportedDays and CountLogRows send one query per log table and join the four answers in a
 * shared state object, calling done once the answer counter reaches kLogTypeCount.
 * LoadUnfinishedImportDays and LoadDayImports run a single statement built by the ledger helpers
 * and turn its rows into day numbers or import records. kDateColumns gives, per log type, the
 * table to query and its date and server columns.
 */
#include "app/import/imported_days.h"

#include <QDate>
#include <QVariant>
#include <memory>

#include "app/shell/data_module.h"
#include "core/value_encoders.h"
#include "db/connection.h"
#include "db/query_task.h"
#include "db/shared_connection.h"

namespace kvt {

namespace {

// One entry per log type; kDateColumns is indexed by the log type number, so its order must follow
// the ordering that TLogDayLists and the loops use.
struct TDateColumn {
  const char* table;
  const char* date;
  const char* server;
};
constexpr TDateColumn kDateColumns[kLogTypeCount] = {{"smtp", "lg_Date", "lg_Server"},
                                                     {"pop3", "pop_Date", "pop_Server"},
                                                     {"antispam", "as_Date", "as_Server"},
                                                     {"antivirus", "av_Date", "av_Server"}};

// What the four queries of one request gather on the context's thread until the last answers.
struct TImportedDaysRead {
  TLogDayLists imported;
  QString error;
  // Counts the queries that have called back; the struct lives in a shared_ptr held by all four
  // lambdas, so it stays alive until the last one ends.
  int answered = 0;
  std::function<void(const TLogDayLists&, const QString&)> done;
};

struct TRowCountsRead {
  std::array<long long, kLogTypeCount> counts{};
  int answered = 0;
  std::function<void(const std::array<long long, kLogTypeCount>&)> done;
};

}  // namespace

void LoadImportedDays(Connection& connection, int year, const QString& serverName, QObject* context,
                      std::function<void(const TLogDayLists& imported, const QString& error)> done) {
  const TSQLSyntax syntax = connection.Syntax();
  // The year becomes two date literals in the connection's SQL dialect; for 2007 these are the
  // first and the last day of 2007, and both bounds are inclusive.
  const QString first = QString::fromStdString(DateLiteral(EncodeDate(year, 1, 1), syntax));
  const QString last = QString::fromStdString(DateLiteral(EncodeDate(year, 12, 31), syntax));
  auto read = std::make_shared<TImportedDaysRead>();
  read->done = std::move(done);
  for (int logType = 0; logType < kLogTypeCount; ++logType) {
    const TDateColumn& c = kDateColumns[logType];
    const QString date = QLatin1String(c.date);
    QString sql = QStringLiteral("SELECT DISTINCT %1 FROM %2 WHERE %1>=%3 AND %1<=%4")
                      .arg(date, QLatin1String(c.table), first, last);
    QVariantList params;
    // Several servers may share the database; the calendar shows the one selected.
    if (!serverName.isEmpty()) {
      // The server is bound as a parameter rather than pasted into the text; only the column name
      // comes from kDateColumns.
      sql += QStringLiteral(" AND %1=?").arg(QLatin1String(c.server));
      params << serverName;
    }
    // The connection answers in the order asked, so the last answer ends the request.
    TQueryTask::Query(BorrowConnection(connection), sql, params, context,
                          [read, logType](const TQueryResult& result, const QString& error) {
                            // Only the first error is kept; after it, later answers add no days,
                            // but days added by earlier answers stay in the lists.
                            if (read->error.isEmpty() && !error.isEmpty()) read->error = error;
                            if (read->error.isEmpty()) {
                              for (const QVariantList& row : result.rows) {
                                const QDate day = row.value(0).toDate();
                                // Null or unreadable dates fail isValid and are skipped instead of
                                // being recorded as a day.
                                if (day.isValid()) read->imported[logType].Add(DayNumberOf(day));
                              }
                            }
                            // The fourth answer, whichever table it belongs to, calls done exactly
                            // once with everything gathered so far.
                            if (++read->answered == kLogTypeCount) read->done(read->imported, read->error);
                          });
  }
}

namespace {

// An empty name becomes nullopt, which the SQL builders take as any server, the same rule
// LoadImportedDays applies with its own server filter.
std::optional<QString> ServerOf(const QString& serverName) {
  if (serverName.isEmpty()) return std::nullopt;
  return serverName;
}

}  // namespace

void LoadUnfinishedImportDays(Connection& connection, int year, const QString& serverName, QObject* context,
                              std::function<void(const TDayList& days, const QString& error)> done) {
  QVariantList params;
  const QString sql = UnfinishedImportDaysSql(connection.Syntax(), year, ServerOf(serverName), params);
  TQueryTask::Query(BorrowConnection(connection), sql, params, context,
                        [done = std::move(done)](const TQueryResult& result, const QString& error) {
                          // Only rows whose first column reads as a valid date become days; done
                          // still receives the error text unchanged.
                          TDayList days;
                          for (const QVariantList& row : result.rows) {
                            const QDate day = row.value(0).toDate();
                            if (day.isValid()) days.Add(DayNumberOf(day));
                          }
                          done(days, error);
                        });
}

void LoadDayImports(Connection& connection, TDay day, const QString& serverName, QObject* context,
                    std::function<void(const std::vector<TImportRecord>& imports, const QString& error)> done) {
  QVariantList params;
  const QString sql = ImportsOfDaySql(connection.Syntax(), day, ServerOf(serverName), params);
  TQueryTask::Query(BorrowConnection(connection), sql, params, context,
                        [done = std::move(done)](const TQueryResult& result, const QString& error) {
                          done(ReadImportRecords(result), error);
                        });
}

QString ImportDaysText(const TImportRecord& import) {
  // Day 0 marks a record without a day and gives an empty text.
  if (import.day == 0) return {};
  const QString first = QString::fromStdString(FormatDay(import.day));
  // A single-day log shows one date; when LastDay is later, both ends are joined, for example
  // 2007-01-31 and 2007-02-01.
  if (import.LastDay() <= import.day) return first;
  return first + QStringLiteral(" - ") + QString::fromStdString(FormatDay(import.LastDay()));
}

void CountLogRows(Connection& connection, QObject* context,
                  std::function<void(const std::array<long long, kLogTypeCount>& counts)> done) {
  auto read = std::make_shared<TRowCountsRead>();
  read->done = std::move(done);
  for (int logType = 0; logType < kLogTypeCount; ++logType) {
    TQueryTask::Query(
        BorrowConnection(connection), QStringLiteral("SELECT Count(*) FROM ") + QLatin1String(kDateColumns[logType].table), {}, context,
        [read, logType](const TQueryResult& result, const QString& error) {
          // A failed query or an empty result leaves the zero that counts{} gave, so that table
          // counts 0.
          if (error.isEmpty() && !result.rows.empty())
            read->counts[logType] = result.rows.front().value(0).toLongLong();
          // Errors are not passed on: done gets the four counts once every table has answered.
          if (++read->answered == kLogTypeCount) read->done(read->counts);
        });
  }
}

}  // namespace kvt
