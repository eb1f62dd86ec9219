#pragma once

#include <QtGlobal>

#include <map>
#include <memory>
#include <set>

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

}  // namespace kvt
