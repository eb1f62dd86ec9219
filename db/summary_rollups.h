#pragma once

#include <map>
#include <set>

#include "core/date_time.h"
#include "db/summary_aggregator.h"

namespace kvt {

class Connection;

// The month rollups of a full rebuild, added up from each day's sums as the day is written, so
// that sealing its months needs no second pass over the day tables. Holds every month it was given
// a day of, unless Drop named the month (a day of it rebuilt by statements). One thread at a time.
class TSummaryRollups {
 public:
  // Adds a day's sums (an aggregator of that day alone) to its month.
  void Add(const TSummaryAggregator& day);
  // A day of the month whose sums this does not get: the month must be sealed from its day rows.
  void Drop(TDay day);
  // Whether every day of the month that has sums went through Add.
  bool Holds(TDay monthStart) const;
  // Replaces the month's rollup rows by these and marks it sealed (SQLite, inside the caller's
  // transaction). Throws TDbError.
  void SealInto(Connection& connection, TDay monthStart) const;

 private:
  struct TMonth {
    TSummaryAggregator::TMap daily, domains, accounts, ips;
  };
  std::map<TDay, TMonth> months_;
  std::set<TDay> dropped_;
};

}  // namespace kvt
