/*
 * Checks how log timestamps are recognised and turned into TDateTime values. DecideTimestampFormat
 * picks one of three layouts from the first characters of a line, TimestampLength says how many
 * characters that layout takes, and ParseTime dispatches on the format to the matching parser.
 * Short texts raise TError with a message naming the parser, while bad numbers or impossible dates
 * raise TConversionError.
 */
#include "core/time_parsing.h"

#include <gtest/gtest.h>

#include <string>

#include "core/kvt_error.h"

namespace kvt {
namespace {

// Shared expectation for the RFC 822 and scientific rows, which describe the same moment.
const TDateTime k31Jan2007At105543 = EncodeDateTime(EncodeDate(2007, 1, 31), 10, 55, 43);

TEST(TimestampFormatTest, DecidedFromTheFirstCharacters) {
  struct Case {
    const char* text;
    TTimestampFormat format;
  };
  // A bare "2" is too short to look like a year and counts as time-only; empty text falls back to
  // RFC 822.
  const Case cases[] = {
      {"Wed, 31 Jan 2007 10:55:43 +0100 EHLO x", tfRFC822},
      {"2007-01-31 10:55:43 EHLO x", tfScientific},
      {"10:55:43 EHLO x", tfTimeOnly},
      {"20:55:43 EHLO x", tfTimeOnly},  // "2" but a ":" as third character
      {"2", tfTimeOnly},
      {"", tfRFC822},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(DecideTimestampFormat(c.text), c.format);
  }
  // The lengths match the samples: 31 characters for "Wed, 31 Jan 2007 10:55:43 +0100", 19 for
  // "2007-01-31 10:55:43" and 8 for "10:55:43"; undecided takes none.
  EXPECT_EQ(TimestampLength(tfRFC822), 31u);
  EXPECT_EQ(TimestampLength(tfScientific), 19u);
  EXPECT_EQ(TimestampLength(tfTimeOnly), 8u);
  EXPECT_EQ(TimestampLength(tfUndecided), 0u);
}

TEST(ParseTimeTest, EachFormat) {
  struct Case {
    const char* text;
    int format;
    TDateTime expected;
  };
  // format is an int so the last rows can pass tfUndecided and the out-of-range 4, both of which
  // give 0 instead of throwing.
  const Case cases[] = {
      {"Wed, 31 Jan 2007 10:55:43 +0100", tfRFC822, k31Jan2007At105543},
      {"wed, 31 JAN 2007 10:55:43 -0500", tfRFC822, k31Jan2007At105543},  // zone ignored, any case
      {"Thu, 29 Feb 2024 23:59:59 +0000", tfRFC822, EncodeDateTime(EncodeDate(2024, 2, 29), 23, 59, 59)},
      {"2007-01-31 10:55:43", tfScientific, k31Jan2007At105543},
      {"10:55:43", tfTimeOnly, EncodeDateTime(0, 10, 55, 43)},
      {"00:00:00", tfTimeOnly, 0},
      {"10:55:43", tfUndecided, 0},
      {"10:55:43", 4, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseTime(c.text, c.format), c.expected);
  }
}

TEST(ParseTimeTest, TimeOnlyHasNoDay) {
  // A time-only value lies on day 0, so 23:59:59 is 23*3600 + 59*60 + 59 = 86399 seconds into it.
  const TDateTime t = ParseTimeTimeOnly("23:59:59");
  EXPECT_EQ(DayOf(t), 0);
  EXPECT_EQ(SecondsOfDay(t), 86399);
}

TEST(ParseTimeTest, TooShortTexts) {
  struct Case {
    const char* text;
    int format;
    const char* message;
  };
  // Each text is one character short of its format's length, so the length check fires before any
  // number is read.
  const Case cases[] = {
      {"Wed, 31 Jan 2007 10:55:43 +010", tfRFC822, "ParseTimeRFC822_:string to small."},  // 30 characters
      {"2007-01-31 10:55:4", tfScientific, "ParseTimeScientific:string to small."},
      {"10:55:4", tfTimeOnly, "ParseTimeTimeOnly:string to small."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      ParseTime(c.text, c.format);
      ADD_FAILURE() << "no error";
    } catch (const TError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

TEST(ParseTimeTest, NumbersAndCalendarAreChecked) {
  struct Case {
    const char* text;
    int format;
  };
  // Out-of-range hours, minutes, months and calendar days throw TConversionError just as
  // non-digits do.
  const Case cases[] = {
      {"Wed, 30 Feb 2007 10:55:43 +0100", tfRFC822},  // no such day
      {"Wed, 31 Jan 2007 24:00:00 +0100", tfRFC822},
      {"Wed, xx Jan 2007 10:55:43 +0100", tfRFC822},
      {"Wed 31 Jan 2007 10:55:43 +01000", tfRFC822},  // no ", ": the weekday is read as the day
      {"2007-13-01 10:55:43", tfScientific},
      {"2007-01-31 10:55:43x", tfScientific},        // the rest is the second, untrimmed
      {"4294969303-01-31 10:55:43", tfScientific},   // a huge year must not wrap into a valid one
      {"10:60:00", tfTimeOnly},
      {"ab:cd:ef", tfTimeOnly},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_THROW(ParseTime(c.text, c.format), TConversionError);
  }
  // Unlike the scientific form, the time-only second is trimmed, so a trailing blank is accepted.
  EXPECT_EQ(ParseTimeTimeOnly("10:55:43 "), EncodeDateTime(0, 10, 55, 43));  // trimmed second
}

// Three-letter month names map to 1..12 in any case; longer or shorter names fail with TError.
TEST(MonthToStrTest, AbbreviationsInAnyCase) {
  const char* names[] = {"jan", "Feb", "MAR", "apr", "May", "jun", "jul", "aug", "sep", "oct", "nov", "Dec"};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(MonthToStr(names[i]), i + 1) << names[i];
  for (const char* bad : {"Foo", "January", "", "ja"}) {
    SCOPED_TRACE(bad);
    try {
      MonthToStr(bad);
      ADD_FAILURE() << "no error";
    } catch (const TError& e) {
      EXPECT_STREQ(e.what(), "MonthToStr:Invalid month.");
    }
  }
}

// The RFC 822 parser lets the month error through, so the caller sees MonthToStr's own message.
TEST(MonthToStrTest, InvalidMonthInATimestamp) {
  try {
    ParseTimeRFC822_("Wed, 31 Foo 2007 10:55:43 +0100");
    FAIL() << "no error";
  } catch (const TError& e) {
    EXPECT_STREQ(e.what(), "MonthToStr:Invalid month.");
  }
}

}  // namespace
}  // namespace kvt
