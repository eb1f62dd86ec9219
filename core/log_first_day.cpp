#include "core/log_first_day.h"

#include <exception>

#include "core/text_helpers.h"
#include "core/time_parsing.h"

namespace kvt {

namespace {

// The analyzers' row date: a day number this large comes from a timestamp with a date.
constexpr TDay kFirstDatedDay = 30000;

}  // namespace

std::optional<TDay> FirstLogDay(std::string_view text) {
  int format = tfUndecided;
  while (!text.empty()) {
    const std::size_t end = text.find_first_of("\r\n");
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    const std::size_t thread = line.find(" [");
    if (thread == std::string_view::npos) continue;
    line.remove_prefix(thread + 2);
    const std::size_t timestampStart = line.find("] ");
    if (timestampStart == std::string_view::npos) continue;
    line.remove_prefix(timestampStart + 2);
    if (format == tfUndecided) format = DecideTimestampFormat(line);
    if (format == tfTimeOnly) return std::nullopt;
    const std::string_view timestamp = CutPrefix(line, TimestampLength(format));
    if (timestamp.size() < TimestampLength(format)) continue;
    try {
      const TDay day = DayOf(ParseTime(timestamp, format));
      if (day > kFirstDatedDay) return day;
    } catch (const std::exception&) {
      // A line the analyzer would count as a row error: the next one may tell.
    }
  }
  return std::nullopt;
}

}  // namespace kvt
