/*
 * Checks TLogLineIndex, which counts a log file's lines in the background and then serves line
 * ranges, conversions between offsets and line numbers, and text searches. Callers wait with
 * WaitFinished() before querying. A large file built to just under a 4 MiB read block puts a CR LF
 * across the block boundary and spreads lines over many index points.
 */
#include "app/viewer/log_line_index.h"

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace kvt {
namespace {

std::vector<std::string> AllLines(const TLogLineIndex& index) {
  std::vector<std::string> lines;
  for (const QByteArray& line : index.Lines(0, 1 << 20)) lines.push_back(line.toStdString());
  return lines;
}

// CR, LF and CR LF each end one line, so "\r\r\n" yields an empty line between its neighbours. A
// final line without a line end is counted, a trailing line end adds no empty line, and an empty
// file has zero lines.
TEST(LogLineIndexTest, LineEndsAsTheImporterCountsThem) {
  struct TCase {
    std::string text;
    std::vector<std::string> lines;
  };
  const TCase cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb\rc\r\n\r\nd", {"a", "b", "c", "", "d"}},
      {"a\r\r\nb\r", {"a", "", "b"}},
  };
  testing::TTempDir dir;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.text);
    TLogLineIndex index(QString::fromStdString(dir.write("x.log", c.text)));
    index.WaitFinished();
    EXPECT_TRUE(index.Finished());
    EXPECT_EQ(index.LineCount(), std::int64_t(c.lines.size()));
    EXPECT_EQ(AllLines(index), c.lines);
  }
}

// Enough lines for many index points, with a CR LF cut by the 4 MiB read block.
class LogLineIndexLargeTest : public ::testing::Test {
 protected:
  // Numbered lines are added until the text reaches 4 MiB - 1 = 4194303 bytes and are cut there.
  // The next "\r\n" then puts its CR as the last byte of the first block and its LF as the first
  // byte of the next one. count ends up holding the number of lines generated.
  LogLineIndexLargeTest() {
    std::string text;
    while (text.size() < (4u << 20) - 1) text += "line " + std::to_string(count++) + " FROM x\r\n";
    text.resize((4u << 20) - 1);
    text += "\r\nneedle at the cut\r\n";
    text += "tail Needle needles\r\n";
    fileName = QString::fromStdString(dir.write("big.log", text));
  }
  testing::TTempDir dir;
  int count = 0;
  QString fileName;
};

// Line numbers start at 0, so line n reads "line n FROM x". Lines() stops at the end of the file,
// so asking for 5 lines at lines - 2 returns 2. Reading across the third index point must still
// return the right text.
TEST_F(LogLineIndexLargeTest, LinesOffsetsAndSearches) {
  TLogLineIndex index(fileName);
  index.WaitFinished();
  const std::int64_t lines = index.LineCount();
  ASSERT_GT(lines, 100000);
  EXPECT_EQ(index.Lines(lines - 2, 5).size(), 2u);
  EXPECT_EQ(index.Lines(lines - 2, 1).front(), "needle at the cut");
  EXPECT_EQ(index.Lines(1000, 1).front(), "line 1000 FROM x");
  EXPECT_EQ(index.Lines(TLogLineIndex::kStride * 3 - 1, 2).back(), QByteArray("line ") + QByteArray::number(TLogLineIndex::kStride * 3) + " FROM x");
  const std::int64_t offset = index.OffsetOfLine(777);
  EXPECT_EQ(index.LineOfOffset(offset), 777);
  EXPECT_EQ(index.LineOfOffset(offset + 3), 777);
  EXPECT_EQ(index.LineOfOffset(offset - 1), 776);

  TLogFindOptions options;
  // Search starts at the given line and column, forward and ignoring case by default. "needle at
  // the cut" matches at column 0, and the next search finds "Needle" at column 5. With case
  // matching it finds "needles" at 12. Whole words reject both, so nothing is found.
  TLogFindResult found = index.Find("needle", 0, 0, options);
  EXPECT_EQ(found.line, lines - 2);
  EXPECT_EQ(found.column, 0);
  found = index.Find("needle", found.line, found.column + 1, options);
  EXPECT_EQ(found.line, lines - 1);
  EXPECT_EQ(found.column, 5) << "case-insensitive";
  options.matchCase = true;
  found = index.Find("needle", found.line, found.column + 1, options);
  EXPECT_EQ(found.column, 12);
  options.wholeWord = true;
  EXPECT_FALSE(index.Find("needle", lines - 1, 0, options).found());

  options = {};
  options.forward = false;
  found = index.Find("line 12 ", lines - 1, 0, options);
  EXPECT_EQ(found.line, 12);
  options.wholeWord = true;
  found = index.Find("FROM", 12, 0, options);
  EXPECT_EQ(found.line, 11);
  EXPECT_EQ(found.column, 8);
  EXPECT_FALSE(index.Find("FROM", 0, 5, options).found());
}

}  // namespace
}  // namespace kvt
