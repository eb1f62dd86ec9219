/*
 * Tests the log line splitter and the block-buffered TLogLineReader against one table of byte
 * inputs, and both must produce the same lines. CR LF, a lone LF and a lone CR each end a line,
 * and a last line without a break still counts. Bytes below space become '?', while high bytes and
 * DEL pass through. Reading the same file with many block sizes checks that a break split across
 * two blocks is still read as one.
 */
#include "core/line_reader.h"

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/kvt_error.h"

namespace kvt {
namespace {

using Lines = std::vector<std::string>;

struct LineCase {
  const char* name;
  std::string bytes;
  Lines lines;
};

// Only CR followed by LF pairs into one break. LF then CR is therefore two breaks, and CR CR LF is
// a lone CR followed by a CR LF, leaving one empty line between.
const LineCase kLineCases[] = {
    {"empty file", "", {}},
    {"one line without a break", "abc", {"abc"}},
    {"CR LF", "a\r\nb\r\n", {"a", "b"}},
    {"lone LF", "a\nb\n", {"a", "b"}},
    {"lone CR", "a\rb\r", {"a", "b"}},
    {"last line without a break", "a\r\nb", {"a", "b"}},
    {"LF CR starts an empty line", "a\n\rb", {"a", "", "b"}},
    {"CR CR LF", "a\r\r\nb", {"a", "", "b"}},
    {"empty lines", "\r\n\r\n", {"", ""}},
    {"only a break", "\n", {""}},
    {"TAB and NUL read as ?", std::string("a\tb\0c\x1f", 6) + "\r\n", {"a?b?c?"}},
    {"high bytes and DEL kept", "\xE9\x7F\xFF\n", {"\xE9\x7F\xFF"}},
    {"long line", std::string(100, 'x') + "\n" + std::string(40, 'y'), {std::string(100, 'x'), std::string(40, 'y')}},
    {"controls in a long line", std::string(33, 'x') + "\x01" + std::string(20, 'x') + "\x02\r\n",
     {std::string(33, 'x') + "?" + std::string(20, 'x') + "?"}},
};

class LineReaderTest : public ::testing::Test {
 protected:
  // Each test gets its own temporary folder; path_ is only a name until Write creates the file.
  void SetUp() override { path_ = dir_.path() / "input.log"; }

  std::string Write(const std::string& bytes) {
    std::ofstream(path_, std::ios::binary) << bytes;
    return path_.string();
  }

  // Besides collecting lines, ReadAll checks that Next keeps returning false once it has run out.
  // It also checks that BytesRead reaches FileSize, so progress measured in bytes ends at the full
  // size.
  static Lines ReadAll(const std::string& fileName, std::size_t blockSize) {
    TLogLineReader reader(fileName, blockSize);
    Lines lines;
    std::string_view line;
    while (reader.Next(line)) lines.emplace_back(line);
    EXPECT_FALSE(reader.Next(line));  // stays at the end
    EXPECT_EQ(reader.BytesRead(), reader.FileSize());
    return lines;
  }

  testing::TTempDir dir_;
  std::filesystem::path path_;
};

TEST_F(LineReaderTest, SplitsTextByTheLineRules) {
  for (const LineCase& c : kLineCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SplitLogLines(c.bytes), c.lines);
  }
}

// Tiny blocks put every byte, a CR before its LF included, at a block boundary somewhere.
TEST_F(LineReaderTest, SameLinesWhateverTheBlockSize) {
  for (const LineCase& c : kLineCases) {
    const std::string fileName = Write(c.bytes);
    // 1 << 20 exceeds every input, so one pass reads the whole file in a single block.
    for (std::size_t blockSize : {1, 2, 3, 4, 5, 7, 16, 17, 1 << 20}) {
      SCOPED_TRACE(std::string(c.name) + ", block size " + std::to_string(blockSize));
      EXPECT_EQ(ReadAll(fileName, blockSize), c.lines);
    }
  }
}

TEST_F(LineReaderTest, CarriageReturnAtTheEndOfABlock) {
  // With 2-byte blocks the first read is "a\r" and the LF comes with the next one.
  const std::string fileName = Write("a\r\nb\r\n\nc");
  EXPECT_EQ(ReadAll(fileName, 2), (Lines{"a", "b", "", "c"}));
}

TEST_F(LineReaderTest, ReportsProgressInBytes) {
  TLogLineReader reader(Write("abc\r\nde\n"));
  std::string_view line;
  // BytesRead counts the line break too: "abc\r\n" is 5 bytes, and the whole file is 8.
  EXPECT_EQ(reader.FileSize(), 8u);
  ASSERT_TRUE(reader.Next(line));
  EXPECT_EQ(line, "abc");
  EXPECT_EQ(reader.BytesRead(), 5u);
  ASSERT_TRUE(reader.Next(line));
  EXPECT_EQ(line, "de");
  EXPECT_EQ(reader.BytesRead(), 8u);
}

TEST_F(LineReaderTest, MissingFileIsAnErrorNamingIt) {
  const std::string fileName = path_.string() + "_missing";
  try {
    TLogLineReader reader(fileName);
    FAIL() << "no error";
  } catch (const TError& e) {
    EXPECT_NE(std::string(e.what()).find(fileName), std::string::npos) << e.what();
  }
  // TBinaryStringList must also throw TError for the missing file.
  TBinaryStringList list;
  EXPECT_THROW(list.LoadFromFile(fileName), TError);
}

TEST_F(LineReaderTest, ReadingADirectoryIsAnError) {
  // The constructor must not throw for a directory; the error only comes with the first read.
  TLogLineReader reader(::testing::TempDir());
  std::string_view line;
  EXPECT_THROW(reader.Next(line), TError);
}

TEST_F(LineReaderTest, BinaryStringListLoadsTheWholeFile) {
  TBinaryStringList list;
  list.LoadFromFile(Write("one\r\ntwo\tx\r\n"));
  ASSERT_EQ(list.Count(), 2u);
  EXPECT_EQ(list[0], "one");
  // The TAB becomes '?' in the loaded list as well.
  EXPECT_EQ(list[1], "two?x");
}

}  // namespace
}  // namespace kvt
