/*
 * Reads smtp rows by key range through the SQLite C interface and adds each row to the aggregator
 * of its day, on a background thread that hands finished days to a writer. TSummaryReader's thread
 * opens its own read-only connection and calls TSummaryScan::Read once per stretch of keys. After
 * each stretch, every day whose last key has been passed moves out of scan.open into a batch
 * queued in ready_. Next, on the writer's thread, waits on the shared mutex and condition variable
 * for a batch, the end or a failure; the reader waits while two batches are queued.
 */
#include "db/summary_scan.h"

#include <sqlite3.h>

#include <QSqlDatabase>

#include <string>

#include "db/connection.h"
#include "db/db_error.h"
#include "db/sqlite_statement.h"

namespace kvt {

namespace {

// Text views point into SQLite's buffer for the current row and stay valid only until the next
// sqlite3_step, so Take must be done with them before then. Floats and blobs become Other.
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
  // Rows come in key order, which is nearly day order, so the day text is compared with the
  // previous row's and the day is looked up only when it changes.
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
      // For a day not asked for, unreadable or given up, into stays null and its rows are passed
      // over until the day text changes.
      if (SummaryDayOfText(text, day) && days.count(day) && !skipped.count(day)) {
        std::unique_ptr<TSummaryAggregator>& aggregator = open[day];
        if (!aggregator) aggregator = std::make_unique<TSummaryAggregator>();
        into = aggregator.get();
      }
    }
    if (!into) continue;
    // The same row object is refilled for every row, with all twelve columns in the SELECT's
    // order.
    for (int c = 0; c < int(std::size(fields)); ++c) *fields[c] = ValueOf(s, c);
    into->Take(row);
  }
  // Runs at the end of every stretch, for each day still open, finished or not.
  for (const auto& [day, aggregator] : open) aggregator->Flush();
}

std::size_t TSummaryScan::KeyCount() const {
  std::size_t keys = 0;
  for (const auto& [day, aggregator] : open) keys += aggregator->KeyCount();
  return keys;
}

}  // namespace kvt

namespace kvt {

TSummaryReader::TSummaryReader(QString connectionString, std::vector<std::pair<qint64, TDay>> days, qint64 afterAI,
                               qint64 lastAI, qint64 keysPerPass, std::size_t keyLimit)
    : connectionString_(std::move(connectionString)),
      days_(std::move(days)),
      afterAI_(afterAI),
      lastAI_(lastAI),
      keysPerPass_(keysPerPass),
      keyLimit_(keyLimit),
      thread_([this] { run(); }) {}

TSummaryReader::~TSummaryReader() {
  Stop();
  thread_.join();
}

void TSummaryReader::Stop() {
  {
    std::lock_guard guard(lock_);
    stopping_ = true;
  }
  changed_.notify_all();
}

bool TSummaryReader::Next(std::vector<TFinishedDay>& finished) {
  std::unique_lock guard(lock_);
  // A failure is rethrown even when batches are still queued. False comes only once the thread is
  // done and the queue is empty.
  changed_.wait(guard, [this] { return !ready_.empty() || done_ || failure_; });
  if (failure_) std::rethrow_exception(failure_);
  if (ready_.empty()) return false;
  finished = std::move(ready_.front());
  ready_.pop_front();
  // Wakes the reader, which waits while two batches are queued.
  changed_.notify_all();
  return true;
}

void TSummaryReader::run() {
  try {
    Connection reader;
    reader.SetReadOnly(true);
    reader.Open(connectionString_, ssSQLite);
    TSummaryScan scan;
    for (const auto& [lastAI, day] : days_) scan.days.insert(day);
    std::size_t next = 0;
    // Example: afterAI 0, lastAI 1,200,000 and 500,000 keys per pass read (0,500000],
    // (500000,1000000] and (1000000,1200000].
    while (afterAI_ < lastAI_) {
      {
        std::unique_lock guard(lock_);
        changed_.wait(guard, [this] { return ready_.size() < 2 || stopping_; });
        if (stopping_) break;
      }
      const qint64 to = std::min(lastAI_, afterAI_ + keysPerPass_);
      reader.Run([&](QSqlDatabase& db) { scan.Read(db, afterAI_, to); });
      afterAI_ = to;
      std::vector<TFinishedDay> finished;
      // days_ is sorted by last key, so next only moves forward. A day with no aggregator still
      // goes out, with null sums, and is rebuilt by statements.
      for (; next < days_.size() && days_[next].first <= to; ++next) {
        TFinishedDay day{days_[next].second, nullptr};
        const auto open = scan.open.find(day.day);
        if (open != scan.open.end()) {
          day.sums = std::move(open->second);
          scan.open.erase(open);
        }
        if (scan.skipped.count(day.day)) day.sums.reset();
        finished.push_back(std::move(day));
      }
      // Days whose rows lie far apart wait long: past the bound the largest of them is given up.
      while (scan.KeyCount() > keyLimit_) {
        auto largest = scan.open.begin();
        for (auto it = scan.open.begin(); it != scan.open.end(); ++it)
          if (it->second->KeyCount() > largest->second->KeyCount()) largest = it;
        scan.skipped.insert(largest->first);
        scan.open.erase(largest);
      }
      std::lock_guard guard(lock_);
      ready_.push_back(std::move(finished));
      changed_.notify_all();
    }
  } catch (...) {
    std::lock_guard guard(lock_);
    failure_ = std::current_exception();
  }
  std::lock_guard guard(lock_);
  done_ = true;
  changed_.notify_all();
}

}  // namespace kvt
