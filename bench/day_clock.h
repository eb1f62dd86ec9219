#pragma once

#include <cstdint>
#include <vector>

namespace kvt {

// Spreads the lines of a day's log over its 86,400 seconds the way mail traffic runs: quiet at
// night, busiest in office hours. Line i of n gets a second that never goes backwards, so the
// log stays in time order as a server writes it.
class TDayClock {
 public:
  explicit TDayClock(std::int64_t lineCount);

  // The second of the day of line i; i must not decrease between calls.
  int SecondOfLine(std::int64_t i) {
    while (second_ < 86399 && i >= lineEnds_[second_]) ++second_;
    return second_;
  }
  // Traffic at a second relative to the busiest hour, in (0, 1].
  static double Load(int secondOfDay);

 private:
  std::vector<std::int64_t> lineEnds_;  // lines written up to the end of each second
  int second_ = 0;
};

}  // namespace kvt
