/*
 * Checks two helpers with fixed inputs. FirstLogDay takes the day from the first line whose
 * timestamp decodes and returns none for a time-only format, an empty text or a timestamp cut
 * short. The format of the first dated line then holds for later lines. QuotedValue turns control
 * bytes into '?' and cuts values longer than 200 bytes, adding "...".
 */
#include "core/log_first_day.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/quoted_value.h"

namespace kvt {
namespace {

TEST(LogFirstDayTest, TheDayOfTheFirstDatedLine) {
  // An empty optional is the expected result for inputs that carry no day.
  const std::optional<TDay> none;
  const TDay jan31 = EncodeDate(2007, 1, 31);
  const struct {
    const char* name;
    std::string text;
    std::optional<TDay> day;
  } cases[] = {
      {"RFC 822", "1.2.3.4 [0005F11D] Wed, 31 Jan 2007 00:07:10 +0100 Connected\r\n", jan31},
      {"scientific", "1.2.3.4 [0005F11D] 2007-01-31 00:07:10 Connected\n", jan31},
      {"time only", "1.2.3.4 [0005F11D] 00:07:10 Connected\r\n1.2.3.4 [1] 2007-01-31 00:07:10 x\r\n", none},
      {"bad lines first",
       "garbage\r\n\r\nx [1] Wed, 99 Jan 2007 00:07:10 +0100 bad day\r\n"
       "1.2.3.4 [2] Thu, 01 Feb 2007 00:07:10 +0100 Connected\r\n",
       EncodeDate(2007, 2, 1)},
      {"the first line decides the format",
       "1.2.3.4 [1] 00:07:10 x\r\n1.2.3.4 [1] Wed, 31 Jan 2007 00:07:10 +0100 x", none},
      {"a head cut inside the timestamp", "1.2.3.4 [0005F11D] Wed, 31 Jan 20", none},
      {"a head cut after the timestamp", "1.2.3.4 [0005F11D] Wed, 31 Jan 2007 00:07:10 +0100", jan31},
      {"empty", "", none},
  };
  for (const auto& c : cases) EXPECT_EQ(FirstLogDay(c.text), c.day) << c.name;
}

TEST(QuotedValueTest, ControlBytesShownAndLongValuesCut) {
  EXPECT_EQ(QuotedValue("plain"), "plain");
  // Tab, CR, LF and DEL each become one '?', so the length stays the same.
  EXPECT_EQ(QuotedValue("a\tb\r\nc\x7f"), "a?b??c?");
  EXPECT_EQ(QuotedValue(std::string(200, 'x')), std::string(200, 'x'));
  // A 900 KB value keeps only its first 200 bytes and gets the "..." mark.
  EXPECT_EQ(QuotedValue(std::string(900 * 1024, 'x')), std::string(200, 'x') + "...");
  // Never inside a UTF-8 character: "\xc3\xa9" would straddle the limit.
  EXPECT_EQ(QuotedValue(std::string(199, 'x') + "\xc3\xa9" + "tail"), std::string(199, 'x') + "...");
  // A lone high byte with no continuation bytes after it is not a split character, so it stays as
  // the 200th byte.
  EXPECT_EQ(QuotedValue(std::string(199, 'x') + "\xe9tail"), std::string(199, 'x') + "\xe9...");
}

}  // namespace
}  // namespace kvt
