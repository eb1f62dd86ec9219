/*
 * Pins down the string helpers used to pick log lines apart: token cutting, trimming, mail address
 * parsing, case-insensitive matching and number conversions. Several helpers take a
 * std::string_view by reference and shrink it from the front, so each cut-style test checks both
 * the returned piece and what is left in the view. Table-driven cases run under SCOPED_TRACE so a
 * failure names its input. Conversion tests check that invalid text leaves the output untouched
 * and throws TConversionError with the text quoted in the message.
 */
#include "core/text_helpers.h"

#include <gtest/gtest.h>

#include <string>

#include "core/kvt_error.h"

namespace kvt {
namespace {

// ExtractToken returns the trimmed text before the first occurrence of sep and leaves the view
// just past sep; when sep is absent the token is empty and the view is unchanged.
TEST(ExtractTokenTest, CutsTheTrimmedTokenAndTheSeparator) {
  struct Case {
    const char* line;
    const char* sep;
    const char* token;
    const char* left;
  };
  // The first two rows chain like a log line: " [" cuts the address off, then "] " cuts the thread
  // ID from what the first call left.
  const Case cases[] = {
      {"192.168.0.10 [0000012C] rest", " [", "192.168.0.10", "0000012C] rest"},
      {"0000012C] rest", "] ", "0000012C", "rest"},
      {"  padded  :x", ":", "padded", "x"},
      {":starts with sep", ":", "", "starts with sep"},
      {"a:b:c", ":", "a", "b:c"},  // the first occurrence
      {"no separator here", " [", "", "no separator here"},
      {"", ":", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::string_view s = c.line;
    EXPECT_EQ(ExtractToken(s, c.sep), c.token);
    // s is passed by reference, so after the call it holds only the part behind the separator.
    EXPECT_EQ(s, c.left);
  }
}

// CutPrefix clamps the length: asking for 100 characters of the 5-character " text" returns all 5
// and leaves the view empty, with no exception.
TEST(CutPrefixTest, TakesAtMostTheTextThereIs) {
  std::string_view s = "10:55:43 text";
  EXPECT_EQ(CutPrefix(s, 8), "10:55:43");
  EXPECT_EQ(s, " text");
  EXPECT_EQ(CutPrefix(s, 100), " text");
  EXPECT_EQ(s, "");
}

// SkipThrough drops everything up to and including the first match only, so the second TO:
// survives; a separator that is not found leaves the view as it was.
TEST(SkipThroughTest, DeletesThroughTheFirstSeparatorOrNothing) {
  std::string_view s = "RCPT TO:<a@b> TO:<c@d>";
  SkipThrough(s, "TO:");
  EXPECT_EQ(s, "<a@b> TO:<c@d>");
  SkipThrough(s, "missing");
  EXPECT_EQ(s, "<a@b> TO:<c@d>");
}

// Tab, CR, LF and spaces go from both ends while bytes above 0x7F are kept; TrimLeft only touches
// the front.
TEST(TrimTest, RemovesControlBytesAndBlanksButNotHighBytes) {
  EXPECT_EQ(Trim(" \t a b \r\n"), "a b");
  EXPECT_EQ(Trim("   "), "");
  EXPECT_EQ(Trim("\xE9t\xE9"), "\xE9t\xE9");
  EXPECT_EQ(TrimLeft("  a "), "a ");
}

// Each test gets a fresh TMailAddress and a view for the text ParseAddress reports after the
// address.
class ParseAddressTest : public ::testing::Test {
 protected:
  TMailAddress address;
  std::string_view rest;
};

// Both halves come back lower-cased; rest starts right after the closing bracket, while s is
// advanced past the bracket and one more character, here the blank before the parameters.
TEST_F(ParseAddressTest, AngleAddressFollowedByParameters) {
  std::string_view s = "<John.Doe@Example.ORG> SIZE=1234";
  ParseAddress(address, s, rest);
  EXPECT_EQ(address.Account, "john.doe");
  EXPECT_EQ(address.Domain, "example.org");
  EXPECT_FALSE(address.IsNull);
  EXPECT_EQ(rest, " SIZE=1234");  // from right after ">"
  EXPECT_EQ(s, "SIZE=1234");      // ">" and one character more are gone
}

// Text before "<", such as the FROM: verb, is passed over rather than rejected.
TEST_F(ParseAddressTest, TextBeforeTheBracketIsSkipped) {
  std::string_view s = "FROM:<a@b.example> BODY=8BITMIME";
  ParseAddress(address, s, rest);
  EXPECT_EQ(address.Account, "a");
  EXPECT_EQ(address.Domain, "b.example");
  EXPECT_EQ(s, "BODY=8BITMIME");
}

TEST_F(ParseAddressTest, SpecialAndIncompleteAddresses) {
  struct Case {
    const char* line;
    const char* account;
    const char* domain;
    const char* rest;
    const char* left;
  };
  // A lone "@" stays in the account, unlike in SplitAddress. When a quote comes before any "<", no
  // address is read, rest starts after that quote and s loses one character more.
  const Case cases[] = {
      {"<>", "", "", "", ""},
      {"<> SIZE=10", "", "", " SIZE=10", "SIZE=10"},
      {"<@>", "@", "", "", ""},
      {"<User@Host", "user", "host", "", ""},        // no closing ">": up to the end
      {"<a@b' x", "a", "b", " x", "x"},              // a quote also closes
      {"'quoted' <a@b> x", "", "", "quoted' <a@b> x", "uoted' <a@b> x"},  // a quote first: no address
      {"no address", "", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    TMailAddress a;
    std::string_view s = c.line;
    ParseAddress(a, s, rest);
    EXPECT_EQ(a.Account, c.account);
    EXPECT_EQ(a.Domain, c.domain);
    // IsNull stays false in every row, including the null path "<>".
    EXPECT_FALSE(a.IsNull);
    EXPECT_EQ(rest, c.rest);
    EXPECT_EQ(s, c.left);
  }
}

// Without "@" the whole text becomes the lower-cased account and the domain already in the address
// is left alone.
TEST_F(ParseAddressTest, AddressWithoutAtKeepsTheDomain) {
  address.Domain = "kept.example";
  std::string_view s = "<Postmaster> x";
  ParseAddress(address, s, rest);
  EXPECT_EQ(address.Account, "postmaster");
  EXPECT_EQ(address.Domain, "kept.example");
}

// The split is at the last "@", so an "@" inside a quoted local part stays in the account, and a
// leading source route ending in ":" is dropped.
TEST(SplitAddressTest, SplitsAtTheLastAtAndLowerCases) {
  struct Case {
    const char* text;
    const char* account;
    const char* domain;
  };
  const Case cases[] = {
      {"Joe@Example.COM", "joe", "example.com"},
      {"\"a@b\"@c.example", "\"a@b\"", "c.example"},
      {"@Relay1.example,@relay2.example:User@Dom.example", "user", "dom.example"},  // source route
      {"@", "", ""},
      {"", "", "old.example"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TMailAddress a;
    // Pre-set so the last row shows that empty text keeps the old domain, while "@" overwrites it
    // with an empty one.
    a.Domain = "old.example";
    SplitAddress(c.text, a);
    EXPECT_EQ(a.Account, c.account);
    EXPECT_EQ(a.Domain, c.domain);
  }
}

// Case mapping touches only ASCII letters; bytes above 0x7F pass through. UpperAt compares at a
// 1-based position, so "QUIT" matches at 4 in "xx quit", and a word running past the end fails.
TEST(CaseHelpersTest, AsciiOnly) {
  EXPECT_EQ(UpperCase("Mail From:\xE9"), "MAIL FROM:\xE9");
  EXPECT_EQ(LowerCase("RCPT TO:\xC9"), "rcpt to:\xC9");
  EXPECT_TRUE(StartsWithNoCase("Mail from:<x>", "MAIL FROM:"));
  EXPECT_FALSE(StartsWithNoCase("MAIL", "MAIL FROM:"));
  EXPECT_TRUE(ContainsNoCase("550 Relaying DENIED", "relaying denied"));
  EXPECT_FALSE(ContainsNoCase("550", "5500"));
  EXPECT_TRUE(UpperAt("xx quit", 4, "QUIT"));
  EXPECT_FALSE(UpperAt("xx qui", 4, "QUIT"));  // too short
  EXPECT_FALSE(UpperAt("quit", 0, "QUIT"));    // positions are 1-based
}

// Only one optional sign followed by decimal digits filling the whole text, within int64 range, is
// valid; leading zeros pass, blanks, points and hex do not.
TEST(StrToIntTest, WholeTextMustBeADecimalNumber) {
  struct Case {
    const char* text;
    bool valid;
    std::int64_t value;
  };
  const Case cases[] = {
      {"0", true, 0},
      {"1234", true, 1234},
      {"-17", true, -17},
      {"+17", true, 17},
      {"007", true, 7},
      {"9223372036854775807", true, INT64_MAX},
      {"9223372036854775808", false, 0},
      {"", false, 0},
      {"-", false, 0},
      {"+-1", false, 0},
      {" 1", false, 0},
      {"1 ", false, 0},
      {"12a", false, 0},
      {"1.5", false, 0},
      {"0x10", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The sentinel shows that a failed TryStrToInt leaves value untouched.
    std::int64_t value = -999;
    EXPECT_EQ(TryStrToInt(c.text, value), c.valid);
    if (c.valid) {
      EXPECT_EQ(value, c.value);
      EXPECT_EQ(StrToInt(c.text), c.value);
    } else {
      EXPECT_EQ(value, -999);
      EXPECT_THROW(StrToInt(c.text), TConversionError);
    }
  }
}

// The hex and float parsers below reuse this quoted wording.
TEST(StrToIntTest, ErrorQuotesTheText) {
  try {
    StrToInt("12a");
    FAIL() << "no error";
  } catch (const TConversionError& e) {
    EXPECT_STREQ(e.what(), "'12a' is not a valid integer value");
  }
}

// The value must fit 32 bits: FFFFFFFF passes, 100000000 does not. Digits may be either case, with
// no sign, prefix or blank, and errors still say "integer value".
TEST(HexToIntTest, ThirtyTwoBitHexNumbers) {
  struct Case {
    const char* text;
    bool valid;
    std::uint32_t value;
  };
  const Case cases[] = {
      {"0000012C", true, 0x12C},
      {"ff", true, 0xFF},
      {"FFFFFFFF", true, 0xFFFFFFFF},
      {"100000000", false, 0},  // more than 32 bits
      {"", false, 0},
      {"12G", false, 0},
      {"-1", false, 0},
      {"0x1", false, 0},
      {" 1", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    if (c.valid) {
      EXPECT_EQ(HexToInt(c.text), c.value);
    } else {
      try {
        HexToInt(c.text);
        ADD_FAILURE() << "no error";
      } catch (const TConversionError& e) {
        EXPECT_EQ(std::string(e.what()), "'" + std::string(c.text) + "' is not a valid integer value");
      }
    }
  }
}

// A sign, a leading point and an exponent are accepted; a comma, inf, nan, blanks, doubled signs
// and a result such as 1e999 that overflows a double are not.
TEST(StrToFloatTest, PointIsTheOnlySeparator) {
  EXPECT_DOUBLE_EQ(StrToFloat("4.5"), 4.5);
  EXPECT_DOUBLE_EQ(StrToFloat("-0.25"), -0.25);
  EXPECT_DOUBLE_EQ(StrToFloat("+7"), 7);
  EXPECT_DOUBLE_EQ(StrToFloat(".5"), 0.5);
  EXPECT_DOUBLE_EQ(StrToFloat("1E3"), 1000);
  for (const char* bad : {"4,5", "", "abc", "1.5x", "inf", "nan", " 1", "1e999", "+-1", "--1"}) {
    SCOPED_TRACE(bad);
    try {
      StrToFloat(bad);
      ADD_FAILURE() << "no error";
    } catch (const TConversionError& e) {
      EXPECT_EQ(std::string(e.what()), "'" + std::string(bad) + "' is not a valid floating point value");
    }
  }
}

// Digits are read until the first other character; none gives 0, and too many saturate at
// INT64_MAX rather than throwing.
TEST(LeadingNumberTest, DigitsAtTheStartOnly) {
  EXPECT_EQ(LeadingNumber("250 OK"), 250);
  EXPECT_EQ(LeadingNumber("x250"), 0);
  EXPECT_EQ(LeadingNumber(""), 0);
  EXPECT_EQ(LeadingNumber("99999999999999999999999"), INT64_MAX);
}

// IDs are padded to eight upper-case digits, the form HexToInt reads back, as the round trip
// checks.
TEST(ThreadIDToHexTest, EightUpperCaseDigits) {
  EXPECT_EQ(ThreadIDToHex(0x12C), "0000012C");
  EXPECT_EQ(ThreadIDToHex(0xDEADBEEF), "DEADBEEF");
  EXPECT_EQ(HexToInt(ThreadIDToHex(0xABCDEF01)), 0xABCDEF01u);
}

}  // namespace
}  // namespace kvt
