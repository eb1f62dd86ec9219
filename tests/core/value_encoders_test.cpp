/*
 * Checks the helpers that turn parsed values into SQL text: date literals per dialect, one-letter
 * flags, numbers and escaped strings. Each returns text spliced into a statement, so results are
 * compared byte for byte.
 */
#include "core/value_encoders.h"

#include <gtest/gtest.h>

#include <string>

namespace kvt {
namespace {

TEST(DateLiteralTest, OneFormPerDialect) {
  const TDay day = EncodeDate(2007, 1, 31);
  struct Case {
    TSQLSyntax syntax;
    const char* literal;
  };
  // Access wraps month-day-year in "#", SQL Server quotes day/month/year, MySQL and SQLite share
  // ISO order; a value outside the enum gives an empty literal.
  const Case cases[] = {
      {ssMySQL, "'2007-01-31'"},
      {ssMSAccess, "#01-31-2007#"},
      {ssMSSQLServer, "'31/01/2007'"},
      {ssSQLite, "'2007-01-31'"},
      {static_cast<TSQLSyntax>(4), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.syntax);
    EXPECT_EQ(DateLiteral(day, c.syntax), c.literal);
  }
}

TEST(FlagTest, Letters) {
  // 1 gives F and 2 gives S; 0 and 3 both give N.
  EXPECT_STREQ(FSNFlag(0), "N");
  EXPECT_STREQ(FSNFlag(1), "F");
  EXPECT_STREQ(FSNFlag(2), "S");
  EXPECT_STREQ(FSNFlag(3), "N");
  EXPECT_STREQ(YNFlag(true), "Y");
  EXPECT_STREQ(YNFlag(false), "N");
}

TEST(FloatToSQLTest, GeneralFormatWithPoint) {
  struct Case {
    double value;
    const char* text;
  };
  // At most 15 significant digits; an exponent is used below 0.00001 and from 1E15 up, and
  // negative zero prints as 0.
  const Case cases[] = {
      {0.0, "0"},
      {-0.0, "0"},
      {0.95, "0.95"},
      {12, "12"},
      {-3.5, "-3.5"},
      {1.0 / 3, "0.333333333333333"},
      {2.0 / 3, "0.666666666666667"},
      {0.00001, "0.00001"},             // smallest magnitude without exponent
      {0.000001, "1E-6"},
      {0.0000015, "1.5E-6"},
      {123456789012345.0, "123456789012345"},  // 15 integer digits
      {1e15, "1E15"},
      {1.5e20, "1.5E20"},
      {999999999999999.9, "1E15"},      // rounds up to 16 digits
      {100, "100"},
      {1e-300, "1E-300"},
      {-2.5e-7, "-2.5E-7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(FloatToSQL(c.value), c.text);
  }
}

// Quotes and backslashes are doubled, tab and other control bytes become "?", high bytes are kept;
// AppendSQLEscaped writes the same form onto an existing buffer.
TEST(SQLEscapeTest, QuotesBackslashesAndControlBytes) {
  struct Case {
    const char* text;
    const char* escaped;
  };
  const Case cases[] = {
      {"plain", "plain"},
      {"O'Brien", "O''Brien"},
      {"''", "''''"},
      {"C:\\logs\\", "C:\\\\logs\\\\"},
      {"a\tb\x01" "c", "a?b?c"},
      {"\xE9t\xE9", "\xE9t\xE9"},  // high bytes are text
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(SQLEscape(c.text), c.escaped);
  }
  std::string out = "('";
  AppendSQLEscaped(out, "it's");
  EXPECT_EQ(out, "('it''s");
}

}  // namespace
}  // namespace kvt
