/*
 * Turns the three log timestamp shapes into TDateTime values: DecideTimestampFormat picks a shape
 * from the first characters, TimestampLength gives its text length, and ParseTime dispatches to
 * the matching parser. Each parser first checks a minimum length, then consumes its view field by
 * field with ExtractToken, converts each field through Field and builds the value with the
 * date_time encoders.
 */
#include "core/time_parsing.h"

#include <array>

#include "core/kvt_error.h"
#include "core/text_helpers.h"

namespace kvt {

namespace {

// A date or time field as int. Values far outside any calendar become -1 so that a huge number
// cannot wrap into a valid one; the calendar check then rejects it.
int Field(std::string_view text) {
  const std::int64_t value = StrToInt(text);
  return value >= -100000 && value <= 100000 ? static_cast<int>(value) : -1;
}

TDateTime Encode(int year, int month, int day, int hour, int minute, int second) {
  return EncodeDateTime(EncodeDate(year, month, day), hour, minute, second);
}

}  // namespace

TTimestampFormat DecideTimestampFormat(std::string_view timestampAndText) {
  const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  // Example: "Wed, ..." starts with a letter (RFC822), "2007-01-31" has "2" and a third digit
  // (scientific), and "20:15:00" has ":" third (time only).
  if (timestampAndText.empty() || !isDigit(timestampAndText[0])) return tfRFC822;
  if (timestampAndText[0] == '2' && timestampAndText.size() >= 3 && isDigit(timestampAndText[2]))
    return tfScientific;
  return tfTimeOnly;
}

std::size_t TimestampLength(int format) {
  switch (format) {
    case tfRFC822: return 31;
    case tfScientific: return 19;
    case tfTimeOnly: return 8;
    default: return 0;
  }
}

TDateTime ParseTime(std::string_view text, int format) {
  switch (format) {
    case tfRFC822: return ParseTimeRFC822_(text);
    case tfScientific: return ParseTimeScientific(text);
    case tfTimeOnly: return ParseTimeTimeOnly(text);
    default: return 0;
  }
}

// "Wed, 31 Jan 2007 10:55:43 +0100": the weekday and the zone are ignored.
TDateTime ParseTimeRFC822_(std::string_view text) {
  if (text.size() <= 30) throw TError("ParseTimeRFC822_:string to small.");
  // Trace "Wed, 31 Jan 2007 10:55:43 +0100": dropping through ", " leaves "31 Jan ...", giving day
  // 31, month 1, year 2007, then 10, 55 and 43, while "+0100" stays unread. A missing separator
  // yields an empty token, which StrToInt rejects.
  ExtractToken(text, ", ");
  const int day = Field(ExtractToken(text, " "));
  const int month = MonthToStr(ExtractToken(text, " "));
  const int year = Field(ExtractToken(text, " "));
  const int hour = Field(ExtractToken(text, ":"));
  const int minute = Field(ExtractToken(text, ":"));
  const int second = Field(ExtractToken(text, " "));
  return Encode(year, month, day, hour, minute, second);
}

// "2007-01-31 10:55:43"
TDateTime ParseTimeScientific(std::string_view text) {
  if (text.size() < 19) throw TError("ParseTimeScientific:string to small.");
  const int year = Field(ExtractToken(text, "-"));
  const int month = Field(ExtractToken(text, "-"));
  const int day = Field(ExtractToken(text, " "));
  const int hour = Field(ExtractToken(text, ":"));
  const int minute = Field(ExtractToken(text, ":"));
  // The whole rest is converted, so anything after the seconds makes StrToInt throw.
  const int second = Field(text);
  return Encode(year, month, day, hour, minute, second);
}

// "10:55:43"
TDateTime ParseTimeTimeOnly(std::string_view text) {
  if (text.size() < 8) throw TError("ParseTimeTimeOnly:string to small.");
  const int hour = Field(ExtractToken(text, ":"));
  const int minute = Field(ExtractToken(text, ":"));
  // Trimmed, unlike the scientific seconds, so trailing blanks after the time are accepted.
  const int second = Field(Trim(text));
  return EncodeDateTime(0, hour, minute, second);
}

int MonthToStr(std::string_view name) {
  static constexpr std::array<std::string_view, 12> kMonths = {"jan", "feb", "mar", "apr", "may", "jun",
                                                               "jul", "aug", "sep", "oct", "nov", "dec"};
  // Only the three-letter abbreviations match; "January" or "Jan." raise the error.
  const std::string lower = LowerCase(name);
  for (std::size_t i = 0; i < kMonths.size(); ++i)
    if (lower == kMonths[i]) return static_cast<int>(i) + 1;
  throw TError("MonthToStr:Invalid month.");
}

}  // namespace kvt
