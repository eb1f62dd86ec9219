#pragma once

#include <string_view>

#include "core/date_time.h"

namespace kvt {

// Timestamp format of a log file, decided once per file from its first analyzed line.
enum TTimestampFormat : int {
  tfUndecided = 0,
  tfRFC822 = 1,      // "Wed, 31 Jan 2007 10:55:43 +0100" (31 characters)
  tfScientific = 2,  // "2007-01-31 10:55:43" (19 characters)
  tfTimeOnly = 3,    // "10:55:43" (8 characters)
};

// The format that a timestamp starting with c1 (and c3 as third character) is in.
TTimestampFormat DecideTimestampFormat(std::string_view timestampAndText);
// Length of the timestamp text of a format (31, 19, 8; 0 otherwise).
std::size_t TimestampLength(int format);

// All raise TConversionError for a non-number or an impossible date or time, and TError with
// "<Name>:string to small." for a text that is too short.
TDateTime ParseTime(std::string_view text, int format);  // 0 for an unknown format
TDateTime ParseTimeRFC822_(std::string_view text);
TDateTime ParseTimeScientific(std::string_view text);
TDateTime ParseTimeTimeOnly(std::string_view text);  // time of day alone (day 0)
// "jan".."dec" in any case gives 1..12; anything else raises "MonthToStr:Invalid month.".
int MonthToStr(std::string_view name);

}  // namespace kvt
