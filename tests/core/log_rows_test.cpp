/*
 * Tests TLogRows, which collects a connection's numbered lines and marks how far its opening
 * reaches. It can write a cut log: the opening, a note counting the left-out lines, then the row's
 * own lines, each numbered right-aligned to width 10 and joined by CR LF. When nothing falls
 * between the opening and the row's own lines, the cut log is the whole text. LinesLeftOut reads
 * the count back from a note line.
 */
#include "core/log_rows.h"

#include <gtest/gtest.h>

#include <string>

namespace kvt {
namespace {

// Runs AppendCut into an empty string so that the result is exactly the cut log.
std::string CutLog(const TLogRows& rows, const TLogRows::TRowLines& row, TLogRows::TNote note) {
  std::string log;
  rows.AppendCut(row, note, log);
  return log;
}

TEST(LogRowsTest, ACutLogIsTheOpeningANoteAndTheRowsOwnLines) {
  TLogRows rows;
  for (int n = 1; n <= 4; ++n) rows.Add(n, "open " + std::to_string(n));
  rows.Add(5, "first recipient");
  rows.EndOpeningBeforeLatest();  // the opening is lines 1-4
  for (int n = 6; n <= 9; ++n) rows.Add(n, "line " + std::to_string(n));
  rows.RowStored();  // the next row's own lines begin with line 9
  rows.Add(10, "reply");
  const TLogRows::TRowLines row = rows.NextRow();
  EXPECT_EQ(row.count, 10);
  EXPECT_EQ(CutLog(rows, row, TLogRows::TNote::InLastRow),
            "         1 open 1\r\n         2 open 2\r\n         3 open 3\r\n         4 open 4\r\n"
            "       ... 4 lines left out; the connection's last row holds all its lines\r\n"
            "         9 line 9\r\n        10 reply");
  std::string whole;
  rows.AppendWhole(row, whole);
  EXPECT_EQ(whole, rows.Text());
}

TEST(LogRowsTest, NothingLeftOutMeansTheWholeLog) {
  TLogRows rows;
  for (int n = 1; n <= 3; ++n) rows.Add(n, "line");
  rows.RowStored();  // own lines from line 3, inside the opening
  rows.Add(4, "line");
  EXPECT_EQ(CutLog(rows, rows.NextRow(), TLogRows::TNote::TooLongToStore), rows.Text());
}

TEST(LogRowsTest, TheOpeningEndsAtItsLimits) {
  TLogRows rows;
  rows.Add(1, "short");
  rows.Add(2, std::string(TLogRows::kOpeningBytes, 'x'));  // does not fit: the opening is line 1
  for (int n = 3; n <= 40; ++n) rows.Add(n, "short");
  rows.RowStored();
  rows.Add(41, "short");
  const std::string log = CutLog(rows, rows.NextRow(), TLogRows::TNote::TooLongToStore);
  EXPECT_EQ(log, "         1 short\r\n       ... 38 lines left out; the connection's log is too long to store "
                 "whole\r\n        40 short\r\n        41 short");
}

TEST(LogRowsTest, OnlyANoteSaysHowManyLinesItLeftOut) {
  const struct {
    const char* line;
    std::int64_t leftOut;
  } cases[] = {
      {"       ... 12 lines left out; the connection's last row holds all its lines", 12},
      {"       ... 7 lines left out; anything", 7},
      {"        12 lines left out; a numbered line", -1},
      {"       ... 0 lines left out; none", -1},
      {"       ... 12 lines", -1},
      {"       ... x lines left out; ", -1},
      {"", -1},
  };
  // Only a line with the "... N lines left out;" note and N above zero gives a count. Every other
  // line gives -1.
  for (const auto& c : cases) EXPECT_EQ(TLogRows::LinesLeftOut(c.line), c.leftOut) << c.line;
}

}  // namespace
}  // namespace kvt
