#pragma once

#include <optional>
#include <string_view>

#include "core/date_time.h"

namespace kvt {

// The day of the first line of a log text whose timestamp carries a date ("<token> [<thread>]
// <timestamp> ..."), with the timestamp format decided by the first line as the analyzers decide
// it: the day the log's first row will have. nullopt for a time-only log (its rows take the
// analyzer's LogDate) or when no line of text has a readable dated timestamp. text may end inside
// a line (the head of a file); such a line is read only when its timestamp is whole.
std::optional<TDay> FirstLogDay(std::string_view text);

}  // namespace kvt
