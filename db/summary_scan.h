#pragma once

#include <QString>
#include <QtGlobal>

#include <condition_variable>
#include <deque>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "core/date_time.h"
#include "db/summary_aggregator.h"

class QSqlDatabase;

namespace kvt {

// Reads the summarized columns of the smtp rows with keys in a range, in key order, through
// SQLite's own C interface (one pass over the wide rows, no value objects), and adds each row up
// in the aggregator of its day. Only days in `days` are taken; a day in `skipped` is not added up
// (it is rebuilt by statements instead). Runs on the connection's thread (inside Connection::Run).
class TSummaryScan {
 public:
  std::map<TDay, std::unique_ptr<TSummaryAggregator>> open;  // the days being added up
  std::set<TDay> days;
  std::set<TDay> skipped;

  // Rows with afterAI < lg_AI <= lastAI. Throws TDbError.
  void Read(QSqlDatabase& db, qint64 afterAI, qint64 lastAI);
  std::size_t KeyCount() const;
};

// A day whose rows are all read: its sums, or none when it must be rebuilt by statements.
struct TFinishedDay {
  TDay day = 0;
  std::unique_ptr<TSummaryAggregator> sums;
};

// Reads the rows of SQLite days on a thread and a read-only connection of its own (WAL lets it
// read beside the writer), stretch of keys by stretch, and hands each day over once the reading
// has passed its last row, so the writer stores one stretch's days while the next is read. At
// most two stretches wait; past keyLimit keys in memory the largest unfinished day is given up.
// Next and Stop are called from one thread.
class TSummaryReader {
 public:
  // days: each day with the last key of its rows, by that key.
  TSummaryReader(QString connectionString, std::vector<std::pair<qint64, TDay>> days, qint64 afterAI, qint64 lastAI,
                 qint64 keysPerPass, std::size_t keyLimit);
  ~TSummaryReader();
  TSummaryReader(const TSummaryReader&) = delete;
  TSummaryReader& operator=(const TSummaryReader&) = delete;

  // The days finished by the next stretch; false when all are read. Throws what reading threw.
  bool Next(std::vector<TFinishedDay>& finished);
  // Stops after the stretch being read.
  void Stop();

 private:
  void run();

  const QString connectionString_;
  const std::vector<std::pair<qint64, TDay>> days_;
  qint64 afterAI_;
  const qint64 lastAI_;
  const qint64 keysPerPass_;
  const std::size_t keyLimit_;
  std::mutex lock_;
  std::condition_variable changed_;
  std::deque<std::vector<TFinishedDay>> ready_;
  bool done_ = false;
  bool stopping_ = false;
  std::exception_ptr failure_;
  std::thread thread_;
};

}  // namespace kvt
