/*
 * Tests the shared log-analyzer framework through TEchoAnalyzer, a minimal subclass whose sessions
 * are keyed by the bracketed thread number. Analyze hands each line to AnalyzeLine, which finds or
 * creates the thread's session, appends the numbered line, and stores or frees the session.
 * Sessions still open are stored at end of file, and rows go to an in-memory sink that counts
 * begin and finish calls. The tests cover timestamp-format detection, per-line errors kept in
 * RowErrors and the activity log, the order sessions are stored in, the optional log column and
 * cancelling through OnProgress.
 */
#include "core/log_analyzer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include <unistd.h>

#include "core/kvt_error.h"
#include "core/log_file.h"
#include "core/log_rows.h"
#include "core/log_text_codec.h"
#include "core/row_errors.h"
#include "core/text_helpers.h"
#include "core/time_parsing.h"
#include "tests/support/memory_row_sink.h"

namespace kvt {
namespace {

namespace fs = std::filesystem;

// A minimal analyzer: one session per thread, stored at a line "END" and at the end of the file;
// a line "ROW" stores a row and the session goes on.
class TEchoSession : public TLogSession {
 public:
  using TLogSession::TLogSession;
  std::string ResultCode() const override { return {}; }
  void Reset() override { ++resets; }
  int resets = 0;
};

class TEchoAnalyzer : public TLogAnalyzer {
 public:
  using TLogAnalyzer::TLogAnalyzer;
  TLogType LogType() const override { return ltPOP3; }
  const TTableSpec& TableSpec() const override {
    // The six columns follow the order in which BuildRow adds values, and the tests read values
    // back from the sink by these names.
    static const TTableSpec spec{ltPOP3, "echo", "SELECT a FROM echo WHERE 1=0", "INSERT INTO echo VALUES ",
                                 {"thread", "ip", "day", "time", "rows", "log"}, {}};
    return spec;
  }

 protected:
  const char* ImportingSuffix() const override { return " Echo log filename."; }
  void AnalyzeLine(std::string_view line, std::int64_t lineNo) override {
    // Lines under 20 bytes throw, which lets the tests see a line's exception turned into a row
    // error.
    if (line.size() < 20) throw TError("Line is too short");
    std::string_view text = line;
    // CutLinePrefix leaves text holding what follows the prefix. firstToken is the leading
    // address, threadText the bracket content, and timestamp the time part.
    const TLinePrefix prefix = CutLinePrefix(text);
    TEchoSession& session = FindOrCreateSession<TEchoSession>(ThreadNumber(prefix.threadText));
    session.Rows.Add(lineNo, line);
    session.FromIP = std::string(prefix.firstToken);
    session.StartTime = LineTime(prefix.timestamp);
    // END stores the session and then frees it, so a later line of that thread starts a new
    // session. ROW stores a row but keeps the session open, so one session can yield many rows.
    if (Trim(text) == "END") {
      StoreSession(session);
      FreeSession(session);
    } else if (Trim(text) == "ROW") {
      StoreSession(session);
    }
  }
  // Every session still open at end of file is stored.
  void EndOfFile(TLogSession& session) override { StoreSession(session); }
  void BuildRow(TLogSession& session, TRow& row) override {
    row.addText(ThreadIDToHex(session.ThreadID));
    row.addText(session.FromIP);
    row.addDate(RowDate(session));
    row.addTime(RowTime(session));
    row.addInteger(session.Rows.Count());
    // AddLogColumn leaves the column unassigned when SaveDetails is false.
    AddLogColumn(session, row);
  }
};

class LogAnalyzerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder is named by process id and test name to keep runs apart. The activity log is
    // pointed into it, so each test reads only its own lines.
    dir_ = fs::temp_directory_path() / ("kvt_frame_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    TLogFile::Configure("frametest", dir_.string() + "/");
    RowErrors.Clear();
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string writeLog(const std::string& bytes) {
    const std::string name = (dir_ / "input.log").string();
    std::ofstream(name, std::ios::binary) << bytes;
    return name;
  }
  std::string activityLog() {
    // The activity log is one file per local day, so this reads today's file.
    std::ifstream in(TLogFile::Instance().FileNameOf(LocalToday()), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  fs::path dir_;
  testing::TMemoryRowSink sink_;
};

// The first line fixes the format: 1 for a weekday, date and zone, 2 for date and time, and 3 for
// time only. A time starting with 20 must not be taken for a year.
TEST_F(LogAnalyzerTest, EveryLineEndSplitsAndTheFirstLineDecidesTheTimestampFormat) {
  struct Case {
    const char* name;
    std::string bytes;
    int format;
    std::string time;  // row time of thread 1
    int rows;
  } cases[] = {
      {"rfc822, CR LF", "1.2.3.4 [01] Wed, 31 Jan 2007 10:55:43 +0100 a\r\n1.2.3.4 [02] Wed, 31 Jan 2007 10:55:44 +0100 b\r\n",
       1, "'10:55:43'", 2},
      {"scientific, lone LF", "1.2.3.4 [01] 2007-01-31 10:55:43 a\n1.2.3.4 [02] 2007-01-31 10:55:44 b", 2,
       "'10:55:43'", 2},
      {"time only, lone CR", "1.2.3.4 [01] 10:55:43 hello there\r1.2.3.4 [02] 10:55:44 hello there\r", 3,
       "'10:55:43'", 2},
      {"20 o'clock is still time only", "1.2.3.4 [01] 20:55:43 hello there\n", 3, "'20:55:43'", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TMemoryRowSink sink;
    TEchoAnalyzer analyzer(sink);
    // LogDate supplies the day for the time-only format; the other formats carry 2007-01-31 in the
    // line.
    analyzer.LogDate = EncodeDate(2007, 1, 31);
    ASSERT_TRUE(analyzer.Analyze(writeLog(c.bytes)));
    EXPECT_EQ(analyzer.TimestampFormat(), c.format);
    ASSERT_EQ(sink.rows.size(), std::size_t(c.rows));
    EXPECT_EQ(sink.value(0, "day").integer, EncodeDate(2007, 1, 31));
    // c.time holds the time in quotes, so characters 1 to 8 drop them.
    EXPECT_EQ(FormatTimeOfDay(int(sink.value(0, "time").integer)), std::string(c.time, 1, 8));
    EXPECT_TRUE(RowErrors.Items().empty());
  }
}

TEST_F(LogAnalyzerTest, AFailingLineBecomesARowErrorAndTheNextLineFollows) {
  const std::string file = writeLog(
      "1.2.3.4 [0a] 2007-01-31 10:55:43 first\r\n"
      "short line\r\n"
      "1.2.3.4 [zz] 2007-01-31 10:55:44 bad thread\r\n"
      "1.2.3.4 [0a] 2007-01-31 10:55:45 END\r\n");
  TEchoAnalyzer analyzer(sink_);
  ASSERT_TRUE(analyzer.Analyze(file));

  ASSERT_EQ(sink_.rows.size(), 1u);
  EXPECT_EQ(sink_.value(0, "thread").text, "0000000A");
  EXPECT_EQ(sink_.value(0, "rows").integer, 2);
  const std::vector<TRowError> errors = RowErrors.Items();
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0].LineNo, 2);
  EXPECT_EQ(errors[0].Message, "Line is too short");
  EXPECT_EQ(errors[0].FileName, file);
  EXPECT_EQ(errors[0].LogType, ltPOP3);
  EXPECT_EQ(errors[1].LineNo, 3);

  const std::string log = activityLog();
  // The activity log records the start of the import with the analyzer's suffix, and each failing
  // line with log type, line number, file and message.
  EXPECT_NE(log.find("[Info] Importing \"" + file + "\" Echo log filename."), std::string::npos);
  EXPECT_NE(log.find("[Error] POP3 log error on line 2 of file \"" + file + "\" (Line is too short)"),
            std::string::npos);
}

// Thread 02 began first, so at end of file it is stored before thread 01. Its log column keeps
// only its own lines, each led by its file line number right-aligned in ten characters and joined
// by CR LF.
TEST_F(LogAnalyzerTest, StoredLogKeepsNumberedLinesAndSessionsEndOldestFirst) {
  TEchoAnalyzer analyzer(sink_);
  ASSERT_TRUE(analyzer.Analyze(writeLog("9.9.9.9 [02] 10:00:00 two\n9.9.9.9 [01] 10:00:01 one\n"
                                        "9.9.9.9 [02] 10:00:02 two again\n")));
  ASSERT_EQ(sink_.rows.size(), 2u);
  EXPECT_EQ(sink_.value(0, "thread").text, "00000002");
  EXPECT_EQ(sink_.value(1, "thread").text, "00000001");
  EXPECT_EQ(DecodeLogText(sink_.value(0, "log").text),
            "         1 9.9.9.9 [02] 10:00:00 two\r\n         3 9.9.9.9 [02] 10:00:02 two again");
  EXPECT_TRUE(analyzer.Sessions().empty());
}

TEST_F(LogAnalyzerTest, AThreadFreedInTheMiddleStartsAfreshBehindTheOthers) {
  TEchoAnalyzer analyzer(sink_);
  ASSERT_TRUE(analyzer.Analyze(writeLog("9.9.9.9 [01] 10:00:00 one\n"
                                        "9.9.9.9 [02] 10:00:01 two\n"
                                        "9.9.9.9 [03] 10:00:02 three\n"
                                        "9.9.9.9 [02] 10:00:03 END\n"
                                        "9.9.9.9 [02] 10:00:04 two again\n"
                                        "9.9.9.9 [01] 10:00:05 one again\n")));
  struct Expected {
    const char* thread;
    std::int64_t rows;
  };
  // Thread 2 first at its END; at the end of the file the open ones in the order they began.
  const Expected expected[] = {{"00000002", 2}, {"00000001", 2}, {"00000003", 1}, {"00000002", 1}};
  ASSERT_EQ(sink_.rows.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(sink_.value(i, "thread").text, expected[i].thread);
    EXPECT_EQ(sink_.value(i, "rows").integer, expected[i].rows);
  }
  EXPECT_EQ(DecodeLogText(sink_.value(3, "log").text), "         5 9.9.9.9 [02] 10:00:04 two again");
  EXPECT_TRUE(analyzer.Sessions().empty());
}

TEST_F(LogAnalyzerTest, DetailsOffLeavesTheLogColumnUnassigned) {
  TEchoAnalyzer analyzer(sink_);
  analyzer.SaveDetails = false;
  ASSERT_TRUE(analyzer.Analyze(writeLog("9.9.9.9 [02] 10:00:00 two\n")));
  // With SaveDetails off, the log column stays Unassigned in the sink rather than holding empty
  // text.
  EXPECT_EQ(sink_.value(0, "log").kind, TRowValue::Kind::Unassigned);
}

TEST_F(LogAnalyzerTest, AnEmptyFileStoresNothingAndSucceeds) {
  TEchoAnalyzer analyzer(sink_);
  EXPECT_TRUE(analyzer.Analyze(writeLog("")));
  EXPECT_TRUE(sink_.rows.empty());
  // Even an empty file finishes the sink exactly once.
  EXPECT_EQ(sink_.finishes, 1);
}

TEST_F(LogAnalyzerTest, AnUnreadableFileFailsBeforeTheTableIsTouched) {
  TEchoAnalyzer analyzer(sink_);
  EXPECT_THROW(analyzer.Analyze((dir_ / "missing.log").string()), TError);
  // The file is opened before the sink is begun, so a missing file throws with no begin recorded.
  EXPECT_EQ(sink_.begins, 0);
  EXPECT_TRUE(sink_.rows.empty());
}

TEST_F(LogAnalyzerTest, ProgressCanCancelAtALine) {
  std::string bytes;
  // Thread numbers cycle through 1 to 7 and no line says END or ROW, so every session stays open
  // until the cancel.
  for (int i = 0; i < 10000; ++i) bytes += "9.9.9.9 [" + std::to_string(i % 7 + 1) + "] 10:00:00 line\n";
  TEchoAnalyzer analyzer(sink_);
  std::int64_t seenLines = 0;
  analyzer.OnProgress = [&](const TAnalyzeProgress& p) {
    seenLines = p.linesRead;
    return false;
  };
  EXPECT_FALSE(analyzer.Analyze(writeLog(bytes)));
  // The first progress report comes after 4096 lines, and returning false there stops the analysis
  // at that line.
  EXPECT_EQ(seenLines, 4096);
  EXPECT_TRUE(sink_.rows.empty());  // open sessions are dropped, not stored
  EXPECT_EQ(sink_.finishes, 1);
  EXPECT_TRUE(analyzer.Sessions().empty());
}

// A long session's row waits for the next to say it is not the last; a cancelled analysis
// stores it with the rows stored before, as its session's last.
TEST_F(LogAnalyzerTest, ACancelledAnalysisStoresTheRowALongSessionHeldBack) {
  std::string bytes;
  for (int i = 0; i < 5000; ++i) bytes += "9.9.9.9 [1] 10:00:00 ROW\n";
  TEchoAnalyzer analyzer(sink_);
  analyzer.OnProgress = [](const TAnalyzeProgress&) { return false; };
  EXPECT_FALSE(analyzer.Analyze(writeLog(bytes)));
  ASSERT_EQ(sink_.rows.size(), 4096u);
  for (std::size_t r = 0; r < sink_.rows.size(); ++r) {
    const std::string log = DecodeLogText(sink_.value(r, "log").text);
    const bool cut = log.find(TLogRows::kNoteStart) != std::string::npos;
    // Rows from index kWholeLines on carry the shortening note in their log, except the last,
    // whose log is whole.
    EXPECT_EQ(cut, r >= std::size_t(TLogRows::kWholeLines) && r + 1 < sink_.rows.size()) << "row " << r;
  }
  const std::string last = DecodeLogText(sink_.value(4095, "log").text);
  // The final row's log holds every line: 4096 lines joined by 4095 breaks.
  EXPECT_EQ(std::count(last.begin(), last.end(), '\n'), 4095);  // all 4,096 lines
}

}  // namespace
}  // namespace kvt
