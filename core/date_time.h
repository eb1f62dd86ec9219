#pragma once

#include <cstdint>
#include <string>

namespace kvt {

// Day numbers count from 30 December 1899, the origin of the date-time values that stored data
// and the row-date rule ("a day number above 30000 carries a date") are built around. Day 0 is
// the day part of a time-only timestamp.
using TDay = std::int32_t;

// Seconds since 30 December 1899 00:00:00. Log timestamps are whole seconds, and whole-second
// integers keep durations exact where day fractions would lose a second to rounding.
using TDateTime = std::int64_t;

constexpr std::int64_t kSecondsPerDay = 86400;

// The days the calendar functions accept: 1 January of the year 1 to 31 December 9999.
constexpr TDay kFirstDay = -693593;
constexpr TDay kLastDay = 2958465;

struct TYearMonthDay {
  int year = 0;
  int month = 0;
  int day = 0;
};

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);

// Throws TConversionError for an impossible date (the calendar is checked).
TDay EncodeDate(int year, int month, int day);
bool TryEncodeDate(int year, int month, int day, TDay& result);
// Throws TConversionError for a day outside kFirstDay..kLastDay.
TYearMonthDay DecodeDate(TDay day);

// day + days, when that day lies in the years 1-9999; false otherwise (nothing wraps).
bool TryAddDays(TDay day, std::int64_t days, TDay& result);
// Throws TConversionError when day + days lies outside the years 1-9999.
TDay AddDays(TDay day, std::int64_t days);

// Throws TConversionError for an impossible time of day.
TDateTime EncodeDateTime(TDay day, int hour, int minute, int second);

// Throws TConversionError for a time whose day lies outside the years 1-9999.
TDay DayOf(TDateTime t);
inline int SecondsOfDay(TDateTime t) { return static_cast<int>(t - std::int64_t(DayOf(t)) * kSecondsPerDay); }

// "yyyy-mm-dd" with the given separator ("-" by default); "yyyymmdd" with an empty one.
std::string FormatDay(TDay day, const std::string& separator = "-");
// "hh:nn:ss", 24-hour clock. Throws TConversionError outside 0 to 86399 seconds.
std::string FormatTimeOfDay(int secondsOfDay);

// The local calendar day and time of the machine.
TDay LocalToday();
TDateTime LocalNow();

}  // namespace kvt
