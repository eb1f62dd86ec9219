/*
 * Tests that AnsiTextLines splits bytes at CR LF, LF or a lone CR and keeps empty lines. It maps
 * every byte to one character without decoding UTF-8. ReadAnsiTextFile applies the same split to a
 * whole file, or throws TError naming the file it could not open.
 */
#include "app/shell/ansi_text_lines.h"

#include <gtest/gtest.h>

#include "core/kvt_error.h"
#include "tests/support/temp_dir.h"

namespace kvt {
namespace {

// A final line end adds no empty last line, so "a\r\nb\r\n" gives two lines. Only CR directly
// after LF... rather, only LF directly after CR joins into one end, which is why "\n\r" yields an
// empty line between a and b. A two-byte UTF-8 sequence comes out as two characters.
TEST(AnsiTextLines, EveryLineEndAndOneCharacterPerByte) {
  const struct {
    const char* name;
    QByteArray bytes;
    QStringList lines;
  } cases[] = {
      {"empty", "", {}},
      {"no line end", "a.com", {"a.com"}},
      {"CR LF", "a\r\nb\r\n", {"a", "b"}},
      {"LF", "a\nb", {"a", "b"}},
      {"lone CR", "a\rb\r", {"a", "b"}},
      {"LF CR is two line ends", "a\n\rb", {"a", "", "b"}},
      {"empty lines stay", "\r\n\r\na\r\n\r\n", {"", "", "a", ""}},
      {"Latin-1", "caf\xe9\r\n\xff\x80", {QString::fromUtf8("caf\xc3\xa9"), QString::fromUtf8("\xc3\xbf\xc2\x80")}},
      {"UTF-8 bytes stay bytes", "\xc3\xa9", {QString::fromUtf8("\xc3\x83\xc2\xa9")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(AnsiTextLines(c.bytes), c.lines);
  }
}

TEST(AnsiTextLines, AFileIsReadWholeOrFailsWithItsName) {
  testing::TTempDir dir;
  const QString file = QString::fromStdString(dir.write("domains.txt", "b.com\rcaf\xe9.fr\r\n"));
  EXPECT_EQ(ReadAnsiTextFile(file), (QStringList{"b.com", QString::fromUtf8("caf\xc3\xa9.fr")}));
  const QString missing = QString::fromStdString(dir.file("missing.txt"));
  try {
    ReadAnsiTextFile(missing);
    ADD_FAILURE() << "no error";
  } catch (const TError& e) {
    // Only the prefix is compared because the reason after the colon comes from the failed open.
    EXPECT_TRUE(QString::fromStdString(e.what()).startsWith("Cannot open file \"" + missing + "\": ")) << e.what();
  }
}

}  // namespace
}  // namespace kvt
