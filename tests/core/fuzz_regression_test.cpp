// The inputs the fuzz targets (fuzz/) once broke something with, kept under tests/fixtures/fuzz/,
// run through every analyzer with the invariants the fuzz targets check.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "core/pop3_log_analyzer.h"
#include "core/row_errors.h"
#include "fuzz/analyzer_invariants.h"
#include "tests/support/memory_row_sink.h"

namespace kvt {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> FilesUnder(const fs::path& folder) {
  std::vector<fs::path> files;
  if (!fs::is_directory(folder)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file()) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

const fs::path kFuzzFixtures = fs::path(KVT_FIXTURES_DIR) / "fuzz";

class FuzzRegressionTest : public ::testing::Test {
 protected:
  void TearDown() override { RowErrors.Clear(); }
};

// Any analyzer must cope with any file, so each kept input goes through all four.
TEST_F(FuzzRegressionTest, EveryAnalyzerKeepsItsInvariantsOnEveryKeptInput) {
  const std::vector<fs::path> files = FilesUnder(kFuzzFixtures);
  ASSERT_FALSE(files.empty());
  for (const fs::path& file : files) {
    for (const TLogType type : {ltSMTP, ltPOP3, ltAntiSpam, ltAntiVirus}) {
      SCOPED_TRACE(LogTypeName(type) + " analyzer on " + fs::relative(file, kFuzzFixtures).string());
      EXPECT_EQ(fuzz::AnalyzeAndCheck(type, file.string()), std::vector<std::string>{});
    }
  }
}

// Sanitizers catch the overflow; without them, this is where it would show.
TEST_F(FuzzRegressionTest, POP3RetrievedSizeStaysWithinItsColumn) {
  testing::TMemoryRowSink sink;
  TPOP3LogAnalyzer analyzer(sink);
  ASSERT_TRUE(analyzer.Analyze((kFuzzFixtures / "pop3" / "retr-size-overflow.log").string()));
  ASSERT_EQ(sink.rows.size(), 1u);
  // A size beyond 32 bits is not a size; two of the largest ones stop at the column's limit.
  EXPECT_EQ(sink.value(0, "pop_RETR_Size").integer, std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(sink.value(0, "pop_RETR_Count").integer, 3);
}

// The checker itself: a literal ended early by a stray quote must not pass as a row.
TEST_F(FuzzRegressionTest, TupleReaderRejectsWhatMySQLWouldMisread) {
  struct Case {
    const char* text;
    std::size_t values;  // 0: must be rejected
  };
  const Case cases[] = {
      {"('a''b','c\\\\d',NULL,12,-0.5,'')", 6},
      {"('it's')", 0},      // unescaped quote ends the literal early
      {"('a\\')", 0},       // escaped closing quote: the literal never ends
      {"('a'", 0},          // no closing parenthesis
      {"('a'),('b')", 0},   // two tuples where one was asked for
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<fuzz::TSQLLiteral> values;
    const std::string fault = fuzz::ParseMySQLTuple(c.text, values);
    if (c.values == 0) {
      EXPECT_FALSE(fault.empty());
    } else {
      EXPECT_EQ(fault, "");
      EXPECT_EQ(values.size(), c.values);
    }
  }
}

TEST_F(FuzzRegressionTest, RowWithQuotesBackslashesAndControlBytesReadsBack) {
  static const TTableSpec spec{ltSMTP, "t", "", "", {"a", "b", "c", "x_LogRows", "x_Log"}, {}};
  TRow row;
  row.addText("it's a \\ back\tslash");
  row.addNull();
  row.addTime(86399);
  row.addInteger(1);
  row.addLog("         1 line");
  EXPECT_EQ(fuzz::CheckRow(spec, row), "");

  row.clear();
  row.addText("x");
  row.addNull();
  row.addTime(86399);
  row.addInteger(2);  // the log holds one line
  row.addLog("         1 line");
  EXPECT_NE(fuzz::CheckRow(spec, row), "");
}

}  // namespace
}  // namespace kvt
