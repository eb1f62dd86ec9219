#pragma once

#include <array>
#include <cstddef>
#include <set>

#include "core/date_time.h"
#include "core/log_types.h"

namespace kvt {

// Whole day numbers (days since 30 December 1899); adding a day twice keeps one.
class TDayList {
 public:
  void Add(TDay day) { days_.insert(day); }
  bool Contains(TDay day) const { return days_.count(day) != 0; }
  void Clear() { days_.clear(); }
  std::size_t Count() const { return days_.size(); }
  const std::set<TDay>& Days() const { return days_; }

 private:
  std::set<TDay> days_;
};

// One day list per log type, indexed by TLogType.
using TLogDayLists = std::array<TDayList, kLogTypeCount>;

}  // namespace kvt
