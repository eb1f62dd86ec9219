/*
 * Tests the report layout helpers. LayOutText fits text to a column width, FormatNumberMask
 * renders an integer through a picture mask, and EscapeHtml escapes markup.
 */
#include "importer/report_layout.h"

#include <gtest/gtest.h>

namespace kvt {
namespace {

// Centering puts the odd space on the right: "ab" in 7 gives 2 spaces left and 3 right. Text wider
// than a left or centered column becomes all '#', an exact fit stays as is, and a width of 0 or
// less gives an empty string.
TEST(ReportLayoutTest, LaysTextOutInItsColumn) {
  struct TCase {
    const char* text;
    int width;
    TReportAlign align;
    const char* expected;
  };
  const TCase cases[] = {
      {"ab", 6, raLeft, "ab    "},
      {"ab", 6, raRight, "    ab"},
      {"ab", 6, raCenter, "  ab  "},
      {"ab", 7, raCenter, "  ab   "},
      {"abc", 6, raCenter, " abc  "},
      {"abcdefghijkl", 10, raLeft, "##########"},
      {"abcdefghijkl", 10, raCenter, "##########"},
      {"abcdefghij", 10, raRight, "abcdefghij"},
      {"", 3, raLeft, "   "},
      {"a", 0, raLeft, ""},
      {"a", -2, raRight, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " in " + std::to_string(c.width));
    EXPECT_EQ(LayOutText(QString::fromLatin1(c.text), c.width, c.align), QString::fromLatin1(c.expected));
  }
}

// ',' groups thousands and '0' forces a digit (5 with "000" gives 005), while '#' drops a lone
// zero. ".00" adds decimals and ".##" adds none. Literal text around the mask is kept, and the
// smallest long long formats with its sign.
TEST(ReportLayoutTest, FormatsIntegersThroughNumberMasks) {
  struct TCase {
    long long value;
    const char* mask;
    const char* expected;
  };
  const TCase cases[] = {
      {1234567, "#,##0", "1,234,567"},
      {0, "#,##0", "0"},
      {999, "#,##0", "999"},
      {1000, "#,##0", "1,000"},
      {-1234, "#,##0", "-1,234"},
      {5, "000", "005"},
      {12345, "00", "12345"},
      {7, "00", "07"},
      {0, "#", ""},
      {42, "#", "42"},
      {5, "0.00", "5.00"},
      {5, "#.##", "5"},
      {1234, "#,##0.0", "1,234.0"},
      {1234, "0,000", "1,234"},
      {1234567, "#,##0 bytes", "1,234,567 bytes"},
      {12, "(#0)", "(12)"},
      {-9223372036854775807LL - 1, "#,##0", "-9,223,372,036,854,775,808"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.value) + " with " + c.mask);
    EXPECT_EQ(FormatNumberMask(c.value, QString::fromLatin1(c.mask)), QString::fromLatin1(c.expected));
  }
}

// <, > and & are escaped; double quotes are left as they are.
TEST(ReportLayoutTest, EscapesMarkupCharacters) {
  EXPECT_EQ(EscapeHtml("<script>a&b</script>"), "&lt;script&gt;a&amp;b&lt;/script&gt;");
  EXPECT_EQ(EscapeHtml("plain \"text\""), "plain \"text\"");
}

}  // namespace
}  // namespace kvt
