/*
 * Turns hourly traffic weights into a running count of lines per second, which SecondOfLine then
 * walks forward.
 */
#include "bench/day_clock.h"

#include <cmath>

namespace kvt {

namespace {
// Relative traffic at the start of each hour.
constexpr double kHourLoad[25] = {0.18, 0.14, 0.12, 0.11, 0.12, 0.16, 0.30, 0.55, 0.85,
                                  1.00, 1.00, 0.95, 0.80, 0.90, 0.97, 0.95, 0.85, 0.65,
                                  0.50, 0.42, 0.38, 0.34, 0.28, 0.22, 0.18};
}  // namespace

double TDayClock::Load(int secondOfDay) {
  const int hour = secondOfDay / 3600;
  const double within = (secondOfDay % 3600) / 3600.0;
  // The load is linear between hour marks; hour + 1 is at most 24, which the table's 25th entry
  // covers.
  return kHourLoad[hour] + (kHourLoad[hour + 1] - kHourLoad[hour]) * within;
}

TDayClock::TDayClock(std::int64_t lineCount) : lineEnds_(86400) {
  double total = 0;
  for (int s = 0; s < 86400; ++s) total += Load(s);
  double sum = 0;
  for (int s = 0; s < 86400; ++s) {
    sum += Load(s);
    lineEnds_[s] = std::llround(double(lineCount) * sum / total);
  }
  // Pinned so the last entry is exactly lineCount whatever the floating-point sum gives.
  lineEnds_.back() = lineCount;
}

}  // namespace kvt
