/*
 * Checks day and date-time arithmetic. Days count from 1899-12-30 as day zero, and they are
 * limited to kFirstDay (0001-01-01) through kLastDay (9999-12-31). Each Try function returns false
 * on failure and leaves its output alone, while the plain variant throws TConversionError for the
 * same input, so the cases run through both forms.
 */
#include "core/date_time.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "core/kvt_error.h"

namespace kvt {
namespace {

TEST(DateTimeTest, TheCalendarRunsFromTheYear1ToTheYear9999) {
  EXPECT_EQ(EncodeDate(1, 1, 1), kFirstDay);
  EXPECT_EQ(EncodeDate(9999, 12, 31), kLastDay);
  EXPECT_EQ(EncodeDate(1899, 12, 30), 0);
  EXPECT_EQ(FormatDay(kFirstDay), "0001-01-01");
  EXPECT_EQ(FormatDay(kLastDay), "9999-12-31");

  TDay day = 0;
  EXPECT_FALSE(TryEncodeDate(0, 12, 31, day));
  EXPECT_FALSE(TryEncodeDate(10000, 1, 1, day));
  EXPECT_FALSE(TryEncodeDate(2007, 2, 29, day));
  // The numeric_limits extremes require the range check to happen before any arithmetic that could
  // overflow, not only one day past each end.
  for (TDay outside :
       {kFirstDay - 1, kLastDay + 1, std::numeric_limits<TDay>::min(), std::numeric_limits<TDay>::max()}) {
    SCOPED_TRACE(outside);
    EXPECT_THROW(DecodeDate(outside), TConversionError);
    EXPECT_THROW(FormatDay(outside), TConversionError);
  }
}

// Offsets reach past both ends and out to the int64 extremes, so the sum must be range-checked
// without wrapping; kLastDay - kFirstDay added to a January day overshoots the last day.
TEST(DateTimeTest, AddingDaysNeverWraps) {
  const TDay day = EncodeDate(2007, 1, 31);
  const struct {
    std::int64_t days;
    bool inside;
    const char* expected;
  } cases[] = {
      {0, true, "2007-01-31"},
      {-30, true, "2007-01-01"},
      {kLastDay - kFirstDay, false, ""},
      {-(day - kFirstDay), true, "0001-01-01"},
      {-(day - kFirstDay) - 1, false, ""},
      {kLastDay - day, true, "9999-12-31"},
      {kLastDay - day + 1, false, ""},
      {-999999999, false, ""},
      {-2147483647, false, ""},
      {std::numeric_limits<std::int64_t>::min(), false, ""},
      {std::numeric_limits<std::int64_t>::max(), false, ""},
  };
  // Every offset goes through both TryAddDays and AddDays, so the two must agree on success, value
  // and failure.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.days);
    // 12345 is a marker value: on failure TryAddDays must leave result untouched, and the else
    // branch checks that.
    TDay result = 12345;
    EXPECT_EQ(TryAddDays(day, c.days, result), c.inside);
    if (c.inside) {
      EXPECT_EQ(FormatDay(result), c.expected);
      EXPECT_EQ(AddDays(day, c.days), result);
    } else {
      EXPECT_EQ(result, 12345) << "changed on failure";
      EXPECT_THROW(AddDays(day, c.days), TConversionError);
    }
  }
  TDay result = 0;
  EXPECT_FALSE(TryAddDays(kLastDay + 1, -1, result));  // the start day itself is checked
}

TEST(DateTimeTest, DayOfRoundsTowardsThePastAndRefusesTimesOutsideTheCalendar) {
  // DayOf rounds down rather than toward zero. -1 second is day -1, -86400 is exactly day -1, one
  // second earlier is day -2, and SecondsOfDay(-1) gives the remainder 86399.
  EXPECT_EQ(DayOf(0), 0);
  EXPECT_EQ(DayOf(kSecondsPerDay - 1), 0);
  EXPECT_EQ(DayOf(-1), -1);
  EXPECT_EQ(DayOf(-kSecondsPerDay), -1);
  EXPECT_EQ(DayOf(-kSecondsPerDay - 1), -2);
  EXPECT_EQ(SecondsOfDay(-1), 86399);
  EXPECT_EQ(DayOf(EncodeDateTime(kLastDay, 23, 59, 59)), kLastDay);
  EXPECT_EQ(DayOf(EncodeDateTime(kFirstDay, 0, 0, 0)), kFirstDay);
  EXPECT_THROW(DayOf(EncodeDateTime(kLastDay, 23, 59, 59) + 1), TConversionError);
  EXPECT_THROW(DayOf(EncodeDateTime(kFirstDay, 0, 0, 0) - 1), TConversionError);
  EXPECT_THROW(DayOf(std::numeric_limits<TDateTime>::max()), TConversionError);
  EXPECT_THROW(DayOf(std::numeric_limits<TDateTime>::min()), TConversionError);

  // FormatTimeOfDay takes seconds since midnight and accepts only 0 through 86399.
  EXPECT_EQ(FormatTimeOfDay(0), "00:00:00");
  EXPECT_EQ(FormatTimeOfDay(86399), "23:59:59");
  EXPECT_THROW(FormatTimeOfDay(86400), TConversionError);
  EXPECT_THROW(FormatTimeOfDay(-1), TConversionError);
}

}  // namespace
}  // namespace kvt
