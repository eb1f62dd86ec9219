#pragma once

#include <string>

#include "core/date_time.h"

namespace kvt {

constexpr int kSpanNone = -1;     // the day's single file
constexpr int kSpanPattern = -2;  // "-??": search pattern for every span file of the day

// The name of a day's log relative to the mail server's log folder: "s20070131.log",
// "p20070131-03.log", "antispam\20070131.log", "antivirus\20070131.log" (the server's own
// backslash; callers turn it into a path). Throws TError "Invalid log type." for other types.
std::string LogFileName(int logType, int spanIndex, TDay day);

}  // namespace kvt
