/*
 * Turns a generator's --day text into a TDay and throws TError unless it reads as yyyy-mm-dd.
 */
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "core/date_time.h"
#include "core/kvt_error.h"

namespace kvt {

// A generator's --day value: exactly yyyy-mm-dd.
inline TDay ParseDayArgument(std::string_view text) {
  int year = 0;
  int month = 0;
  int day = 0;
  // Any text after the day fills tail, so sscanf returns 4 and the value is refused.
  char tail = 0;
  if (std::sscanf(std::string(text).c_str(), "%4d-%2d-%2d%c", &year, &month, &day, &tail) != 3)
    throw TError("Invalid day \"" + std::string(text) + "\", expected yyyy-mm-dd.");
  return EncodeDate(year, month, day);
}

}  // namespace kvt
