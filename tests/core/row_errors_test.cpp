/*
 * Tests for the process-wide RowErrors list. RowErrors.Add keeps a parse error's log type, line
 * number, message and file name, and also writes a line to the activity log. It keeps only the
 * first kMaxEntries entries and counts the rest as dropped. Clear empties both the list and the
 * dropped count. The fixture points the log at a temporary folder with a fixed clock, so each test
 * can read back the last line it wrote.
 */
#include "core/row_errors.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "core/log_file.h"
#include "tests/support/temp_dir.h"

namespace kvt {
namespace {

// Points the activity log at a temporary folder with a fixed clock, and puts the process's
// log and error list back as they were afterwards.
class RowErrorsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The prefix and directory are saved here so that TearDown can put the process-wide log back
    // as it was.
    savedPrefix = TLogFile::Instance().Prefix();
    savedDirectory = TLogFile::Instance().Directory();
    // Every stamp is fixed at 2007-01-31 10:00:00. That gives the file name kvtimp20070131.log
    // read by lastLogLine, and each line starts with "10:00:00: ".
    TLogFile::Configure("kvtimp", folder.path().string(),
                        [] { return EncodeDateTime(EncodeDate(2007, 1, 31), 10, 0, 0); });
    // RowErrors is one list for the whole process, so it is cleared on both sides of each test to
    // keep other tests' entries out of the counts.
    RowErrors.Clear();
  }
  void TearDown() override {
    RowErrors.Clear();
    TLogFile::Configure(savedPrefix, savedDirectory);
  }
  // The last line of the activity log, without its line break.
  std::string lastLogLine() const {
    const std::string content = testing::ReadFileBytes(folder.file("kvtimp20070131.log"));
    // Searching from size-3 skips the closing "\r\n", so the break found is the one before the
    // last line, and substr drops both breaks. Example: "a\r\nbc\r\n" has size 7; rfind from 4
    // finds 1, and substr(3, 2) gives "bc".
    const std::size_t start = content.rfind("\r\n", content.size() - 3);
    return content.substr(start + 2, content.size() - start - 4);
  }

  testing::TTempDir folder;
  std::string savedPrefix;
  std::string savedDirectory;
};

TEST_F(RowErrorsTest, AddRecordsTheErrorAndWritesItToTheActivityLog) {
  RowErrors.Add(ltSMTP, 12, "Line is too short", "/var/log/mail/s20070131.log");

  ASSERT_EQ(RowErrors.Count(), 1u);
  const TRowError error = RowErrors.Item(0);
  EXPECT_EQ(error.LogType, ltSMTP);
  EXPECT_EQ(error.LineNo, 12);
  EXPECT_EQ(error.Message, "Line is too short");
  EXPECT_EQ(error.FileName, "/var/log/mail/s20070131.log");
  EXPECT_EQ(lastLogLine(),
            "10:00:00: [Error] SMTP log error on line 12 of file \"/var/log/mail/s20070131.log\" "
            "(Line is too short)");
}

TEST_F(RowErrorsTest, TheLineNamesTheLogType) {
  struct Case {
    int logType;
    const char* line;
  };
  const Case cases[] = {
      {ltPOP3, "10:00:00: [Error] POP3 log error on line 1 of file \"f\" (m)"},
      {ltAntiSpam, "10:00:00: [Error] AS log error on line 1 of file \"f\" (m)"},
      {ltAntiVirus, "10:00:00: [Error] AV log error on line 1 of file \"f\" (m)"},
      {9, "10:00:00: [Error]  log error on line 1 of file \"f\" (m)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    RowErrors.Add(c.logType, 1, "m", "f");
    EXPECT_EQ(lastLogLine(), c.line);
  }
  EXPECT_EQ(RowErrors.Count(), 4u);
  EXPECT_EQ(RowErrors.Items().back().LogType, 9);
}

TEST_F(RowErrorsTest, KeepsTheFirstEntriesAndCountsTheRest) {
  const auto max = static_cast<std::int64_t>(TRowErrorList::kMaxEntries);
  // This adds three entries past the bound: lines max+1 to max+3 are counted as dropped but still
  // logged.
  for (std::int64_t line = 1; line <= max + 3; ++line) RowErrors.Add(ltPOP3, line, "Bad line", "p.log");

  EXPECT_EQ(RowErrors.Count(), TRowErrorList::kMaxEntries);
  EXPECT_EQ(RowErrors.DroppedCount(), 3u);
  EXPECT_EQ(RowErrors.Items().front().LineNo, 1);
  EXPECT_EQ(RowErrors.Items().back().LineNo, max);
  EXPECT_EQ(lastLogLine(), "10:00:00: [Error] POP3 log error on line " + std::to_string(max + 3) +
                               " of file \"p.log\" (Bad line)")
      << "a dropped entry still reaches the activity log";

  RowErrors.Clear();
  EXPECT_EQ(RowErrors.Count(), 0u);
  EXPECT_EQ(RowErrors.DroppedCount(), 0u);
  EXPECT_TRUE(RowErrors.Items().empty());
  RowErrors.Add(ltSMTP, 7, "m", "f");
  EXPECT_EQ(RowErrors.Count(), 1u) << "after Clear the list takes entries again";
}

TEST_F(RowErrorsTest, TheBoundHoldsWhenSeveralThreadsAdd) {
  // Three threads each add half the bound, so the total goes past it. With kMaxEntries 10, each
  // thread adds 5, 15 in all, so 10 are kept and 5 are dropped whatever the interleaving.
  const std::size_t perThread = TRowErrorList::kMaxEntries / 2;
  std::vector<std::thread> threads;
  for (int t = 0; t < 3; ++t)
    threads.emplace_back([t, perThread] {
      for (std::size_t i = 0; i < perThread; ++i) RowErrors.Add(t, std::int64_t(i) + 1, "m", "f");
    });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(RowErrors.Count(), TRowErrorList::kMaxEntries);
  EXPECT_EQ(RowErrors.DroppedCount(), 3 * perThread - TRowErrorList::kMaxEntries);
}

}  // namespace
}  // namespace kvt
