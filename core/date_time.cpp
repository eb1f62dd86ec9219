/*
 * Converts between calendar dates, day numbers counted from 30 December 1899, and whole-second
 * timestamps with the same origin. Encoding goes through std::chrono's civil calendar, which
 * counts days from the Unix epoch, and shifts the result by kUnixEpochDay; decoding undoes that
 * shift. Each conversion keeps to the years 1-9999: the Try forms return false, and the others
 * throw TConversionError.
 */
#include "core/date_time.h"

#include <chrono>
#include <cstdio>
#include <ctime>

#include "core/kvt_error.h"

namespace kvt {

namespace {
// Days from 30 December 1899 to 1 January 1970.
constexpr int kUnixEpochDay = 25569;
}  // namespace

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // A month outside 1-12 gives 0 instead of indexing past the table.
  if (month < 1 || month > 12) return 0;
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool TryEncodeDate(int year, int month, int day, TDay& result) {
  // The calendar is checked here because converting an invalid year_month_day to sys_days does not
  // reject it.
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
    return false;
  using namespace std::chrono;
  const sys_days d = year_month_day{std::chrono::year{year}, std::chrono::month{unsigned(month)},
                                    std::chrono::day{unsigned(day)}};
  // The Unix epoch day is chrono day 0, so it encodes as 0 + 25569 = 25569.
  result = static_cast<TDay>(d.time_since_epoch().count() + kUnixEpochDay);
  return true;
}

TDay EncodeDate(int year, int month, int day) {
  TDay result = 0;
  if (!TryEncodeDate(year, month, day, result)) throw TConversionError("Invalid argument to date encode");
  return result;
}

TYearMonthDay DecodeDate(TDay day) {
  // std::chrono would hand back a made-up year for a day it cannot represent.
  if (day < kFirstDay || day > kLastDay)
    throw TConversionError("Day number " + std::to_string(day) + " lies outside the years 1-9999.");
  using namespace std::chrono;
  // The reverse shift turns day 25569 back into chrono day 0.
  const year_month_day ymd{sys_days{days{day - kUnixEpochDay}}};
  return {int(ymd.year()), int(unsigned(ymd.month())), int(unsigned(ymd.day()))};
}

bool TryAddDays(TDay day, std::int64_t days, TDay& result) {
  // Both operands are bounded before adding, so the sum cannot overflow.
  if (day < kFirstDay || day > kLastDay || days < -std::int64_t(kLastDay - kFirstDay) ||
      days > std::int64_t(kLastDay - kFirstDay))
    return false;
  const std::int64_t sum = std::int64_t(day) + days;
  // Even when both operands are in range, the sum can still leave it: kLastDay plus 1 gives false.
  if (sum < kFirstDay || sum > kLastDay) return false;
  result = static_cast<TDay>(sum);
  return true;
}

TDay AddDays(TDay day, std::int64_t days) {
  TDay result = 0;
  if (!TryAddDays(day, days, result))
    throw TConversionError("Day number " + std::to_string(day) + " plus " + std::to_string(days) +
                           " days lies outside the years 1-9999.");
  return result;
}

TDay DayOf(TDateTime t) {
  // Floor division keeps negative times on the earlier day. t = -1 gives -(0 / 86400) - 1 = -1,
  // i.e. 23:59:59 of day -1, where plain t / 86400 would truncate to day 0.
  const std::int64_t day = t >= 0 ? t / kSecondsPerDay : -((-(t + 1)) / kSecondsPerDay) - 1;
  if (day < kFirstDay || day > kLastDay)
    throw TConversionError("Time " + std::to_string(t) + " lies outside the years 1-9999.");
  return static_cast<TDay>(day);
}

TDateTime EncodeDateTime(TDay day, int hour, int minute, int second) {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
    throw TConversionError("Invalid argument to time encode");
  // The day is widened before multiplying because kLastDay × 86400 (about 2.6e11) exceeds 32 bits.
  return std::int64_t(day) * kSecondsPerDay + hour * 3600 + minute * 60 + second;
}

std::string FormatDay(TDay day, const std::string& separator) {
  const TYearMonthDay d = DecodeDate(day);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d%s%02d%s%02d", d.year, separator.c_str(), d.month, separator.c_str(),
                d.day);
  return buf;
}

std::string FormatTimeOfDay(int secondsOfDay) {
  if (secondsOfDay < 0 || secondsOfDay >= kSecondsPerDay)
    throw TConversionError("Time of day " + std::to_string(secondsOfDay) +
                           " s lies outside 00:00:00-23:59:59.");
  char buf[16];
  // For example, 3725 seconds gives 3725 / 3600 = 1, 3725 / 60 % 60 = 2 and 3725 % 60 = 5, i.e.
  // "01:02:05".
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", secondsOfDay / 3600, secondsOfDay / 60 % 60,
                secondsOfDay % 60);
  return buf;
}

TDateTime LocalNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm_year counts from 1900 and tm_mon from 0. A leap second of 60 is clamped to 59 because
  // EncodeDateTime rejects 60.
  return EncodeDateTime(EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday), local.tm_hour,
                        local.tm_min, local.tm_sec == 60 ? 59 : local.tm_sec);
}

TDay LocalToday() { return DayOf(LocalNow()); }

}  // namespace kvt
