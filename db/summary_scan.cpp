#include "db/summary_scan.h"

#include <sqlite3.h>

#include <QSqlDatabase>

#include <string>

#include "db/db_error.h"
#include "db/sqlite_statement.h"

namespace kvt {

namespace {

TSummaryValue ValueOf(sqlite3_stmt* statement, int column) {
  TSummaryValue value;
  switch (sqlite3_column_type(statement, column)) {
    case SQLITE_NULL:
      break;
    case SQLITE_INTEGER:
      value.kind = TSummaryValue::Kind::Integer;
      value.integer = sqlite3_column_int64(statement, column);
      break;
    case SQLITE_TEXT: {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
      value.kind = TSummaryValue::Kind::Text;
      value.text = std::string_view(text, std::size_t(sqlite3_column_bytes(statement, column)));
      break;
    }
    default:
      value.kind = TSummaryValue::Kind::Other;
      break;
  }
  return value;
}

class TStatement {
 public:
  TStatement(sqlite3* handle, const char* sql) : handle_(handle) {
    if (sqlite3_prepare_v2(handle, sql, -1, &statement_, nullptr) != SQLITE_OK) fail();
  }
  ~TStatement() { sqlite3_finalize(statement_); }
  sqlite3_stmt* get() const { return statement_; }
  [[noreturn]] void fail() const { throw TDbError(sqlite3_errmsg(handle_)); }

 private:
  sqlite3* handle_;
  sqlite3_stmt* statement_ = nullptr;
};

}  // namespace

void TSummaryScan::Read(QSqlDatabase& db, qint64 afterAI, qint64 lastAI) {
  sqlite3* handle = TSqliteStatement::Handle(db);
  if (!handle) throw TDbError("The summaries are read this way only on SQLite.");
  // The key range alone: a day condition would make SQLite walk the day index and fetch each row.
  const TStatement statement(handle,
                             "SELECT lg_Date,lg_Time,lg_Server,lg_ClientSession,lg_Error,lg_Size,lg_Duration,"
                             "lg_FromDomain,lg_FromAccount,lg_ToDomain,lg_ToAccount,lg_FromIP FROM smtp WHERE "
                             "lg_AI>?1 AND lg_AI<=?2");
  sqlite3_stmt* s = statement.get();
  sqlite3_bind_int64(s, 1, afterAI);
  sqlite3_bind_int64(s, 2, lastAI);
  std::string dayText;  // the day of the rows before, and where they went
  TSummaryAggregator* into = nullptr;
  TSummaryRow row;
  TSummaryValue* fields[] = {&row.date,     &row.time,        &row.server,   &row.clientSession,
                             &row.error,    &row.size,        &row.duration, &row.fromDomain,
                             &row.fromAccount, &row.toDomain, &row.toAccount, &row.fromIP};
  for (;;) {
    const int step = sqlite3_step(s);
    if (step == SQLITE_DONE) break;
    if (step != SQLITE_ROW) statement.fail();
    if (sqlite3_column_type(s, 0) != SQLITE_TEXT) continue;  // no day: never summarized
    const std::string_view text(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)),
                                std::size_t(sqlite3_column_bytes(s, 0)));
    if (text != dayText) {
      dayText.assign(text);
      into = nullptr;
      TDay day = 0;
      if (SummaryDayOfText(text, day) && days.count(day) && !skipped.count(day)) {
        std::unique_ptr<TSummaryAggregator>& aggregator = open[day];
        if (!aggregator) aggregator = std::make_unique<TSummaryAggregator>();
        into = aggregator.get();
      }
    }
    if (!into) continue;
    for (int c = 0; c < int(std::size(fields)); ++c) *fields[c] = ValueOf(s, c);
    into->Add(row);
  }
}

std::size_t TSummaryScan::KeyCount() const {
  std::size_t keys = 0;
  for (const auto& [day, aggregator] : open) keys += aggregator->KeyCount();
  return keys;
}

}  // namespace kvt
