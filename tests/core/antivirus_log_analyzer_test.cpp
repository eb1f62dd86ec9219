/*
 * Tests the anti-virus log analyzer with the same kind of fixture. After the address, thread and
 * timestamp, each line gives a virus name and a file from quoted parts. After the message id it
 * gives the sender and recipient. Unlike the anti-spam tests, server lines give rows here too. A
 * line that fails after its session exists is still stored at the end of the file with what was
 * read; the tests also check escaping and the saved log text.
 */
#include "core/antivirus_log_analyzer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "core/date_time.h"
#include "core/log_text_codec.h"
#include "core/mysql_row_text.h"
#include "core/row_errors.h"
#include "tests/support/analyzer_fixture.h"
#include "tests/support/memory_row_sink.h"
#include "tests/support/temp_dir.h"

namespace kvt {
namespace {

using testing::TMemoryRowSink;
using testing::Literal;
using testing::RowOf;

class AntiVirusLogAnalyzerTest : public testing::TAnalyzerFixture<TAntiVirusLogAnalyzer> {};

const std::string kPrefix = "10.1.2.3 [000000A1] 2007-01-31 10:55:43 ";
// The part after the file name: a comma, the message id, then the quoted sender and recipient,
// which the cases expect split at '@' and lowercased.
const std::string kTail = ", MSG001 from '<Sender@Example.COM>' to '<Rcpt@Dest.ORG>'";

TEST_F(AntiVirusLogAnalyzerTest, DecodesTheColumnsOfOneLine) {
  struct Case {
    const char* name;
    std::string line;
    std::map<std::string, std::string> expected;  // column -> MySQL literal
  };
  // The virus name is the quoted part after the word "virus", in any case, and the file is the
  // next quoted part. "No virus" gives an empty name. Without the word, the first quoted part is
  // the file.
  const Case cases[] = {
      {"virus found; first address is the sender",
       kPrefix + "Virus 'EICAR-Test' found in 'eicar.com'" + kTail,
       {{"av_ThreadID", "'000000A1'"}, {"av_FromIP", "'10.1.2.3'"}, {"av_Date", "'2007-01-31'"},
        {"av_Time", "'10:55:43'"}, {"av_MessageID", "'MSG001'"}, {"av_FromAccount", "'sender'"},
        {"av_FromDomain", "'example.com'"}, {"av_ToAccount", "'rcpt'"}, {"av_ToDomain", "'dest.org'"},
        {"av_VirusName", "'EICAR-Test'"}, {"av_Filename", "'eicar.com'"}, {"av_LogRows", "1"}}},
      {"virus in lower case", kPrefix + "virus 'W32.Bad' in 'a.exe'" + kTail,
       {{"av_VirusName", "'W32.Bad'"}, {"av_Filename", "'a.exe'"}}},
      {"no virus in any case", kPrefix + "NO VIRUS found in 'readme.txt'" + kTail,
       {{"av_VirusName", "''"}, {"av_Filename", "'readme.txt'"}, {"av_MessageID", "'MSG001'"}}},
      {"neither: the first quoted part is the file",
       kPrefix + "Scan error 'broken.zip'" + kTail,
       {{"av_VirusName", "''"}, {"av_Filename", "'broken.zip'"}, {"av_FromAccount", "'sender'"}}},
      {"the server's own lines are analyzed too",
       "SYSTEM [00000002] 2007-01-31 10:55:43 No virus in 'x.doc'" + kTail,
       {{"av_FromIP", "'SYSTEM'"}, {"av_ThreadID", "'00000002'"}, {"av_Filename", "'x.doc'"}}},
      {"a control byte in the line is stored as ?", kPrefix + "Virus 'Bad\tOne' in 'a.exe'" + kTail,
       {{"av_VirusName", "'Bad?One'"}}},
      {"a time-only log takes the analyzer's day", "10.1.2.3 [A1] 23:05:01 Virus 'V' in 'f'" + kTail,
       {{"av_Date", "'2007-02-01'"}, {"av_Time", "'23:05:01'"}, {"av_ThreadID", "'000000A1'"}}},
  };
  // Each case empties the sink and sets LogDate, which only the time-only case takes its date
  // from.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sink.rows.clear();
    analyzer.LogDate = EncodeDate(2007, 2, 1);
    Analyze(c.line + "\r\n");
    ASSERT_EQ(sink.rows.size(), 1u);
    for (const auto& [column, literal] : c.expected) EXPECT_EQ(Literal(sink.value(0, column)), literal) << column;
    EXPECT_EQ(RowErrors.Count(), 0u);
  }
}

// A line under the minimum length, a line with nothing after the timestamp and an empty line give
// neither rows nor errors.
TEST_F(AntiVirusLogAnalyzerTest, ShortAndEmptyLinesGiveNothing) {
  Analyze("1.2.3.4 [1] 10:00:0\r\n" + kPrefix + "   \r\n\r\n");
  EXPECT_TRUE(sink.rows.empty());
  EXPECT_EQ(RowErrors.Count(), 0u);
}

// The quote after the address and the one in O'Neil are doubled, and each backslash is doubled
// once. The message id is the text after the comma even when it holds a quote.
TEST_F(AntiVirusLogAnalyzerTest, MySQLRowTextEscapesEveryValueOnce) {
  analyzer.ServerName = "main";
  analyzer.SaveDetails = false;
  Analyze("10.1.2.3' [000000A1] 2007-01-31 10:55:43 Virus 'Bad\\Name' found in 'C:\\tmp\\a.exe', "
          "O'Neil from '<x\\y@Example.COM>' to '<rcpt@dest.org>'\n");
  ASSERT_EQ(sink.rows.size(), 1u);
  EXPECT_EQ(MySQLRowText(RowOf(sink.rows[0])),
            "('main','000000A1','10.1.2.3''','2007-01-31','10:55:43','O''Neil','x\\\\y','example.com','rcpt',"
            "'dest.org','Bad\\\\Name','C:\\\\tmp\\\\a.exe',1,'')");
}

TEST_F(AntiVirusLogAnalyzerTest, StoresTheNumberedLineWhenSavingDetails) {
  const std::string line = kPrefix + "Virus 'V' in 'f'" + kTail;
  Analyze("\r\n" + line + "\r\n");
  ASSERT_EQ(sink.rows.size(), 1u);
  EXPECT_EQ(DecodeLogText(sink.value(0, "av_Log").text), "         2 " + line);
}

// A line that fails after its session was made still gives a row, at the end of the file and
// oldest first, with what was read before the failure.
TEST_F(AntiVirusLogAnalyzerTest, FailedLinesAreRowErrorsAndStoredAtTheEnd) {
  // All four lines are time-only, so each row's date comes from LogDate.
  analyzer.LogDate = EncodeDate(2007, 2, 1);
  Analyze("10.1.2.3 [XYZ] 10:55:43 Virus 'V1' in 'f1'" + kTail + "\n" +  // bad thread
          "10.1.2.4 [A2] 10:55:44 Virus 'V2' in 'f2'" + kTail + "\n" +
          "10.1.2.5 [A3] 1x:55:45 Virus 'V3' in 'f3'" + kTail + "\n" +   // bad time
          "10.1.2.6 [A4] 10:55:46 Virus 'V4' in 'f4'" + kTail + "\n");
  ASSERT_EQ(RowErrors.Count(), 2u);
  const std::vector<TRowError> errors = RowErrors.Items();
  EXPECT_EQ(errors[0].LineNo, 1);
  EXPECT_EQ(errors[0].Message, "'XYZ' is not a valid integer value");
  EXPECT_EQ(errors[1].LineNo, 3);
  for (const TRowError& e : errors) {
    EXPECT_EQ(e.LogType, ltAntiVirus);
    EXPECT_EQ(e.FileName, fileName_);
  }

  struct Expected {
    const char* fromIP;
    const char* threadID;
    const char* time;
    const char* virusName;
  };
  const Expected expected[] = {
      {"'10.1.2.4'", "'000000A2'", "'10:55:44'", "'V2'"},
      {"'10.1.2.6'", "'000000A4'", "'10:55:46'", "'V4'"},
      {"'10.1.2.3'", "'00000000'", "'00:00:00'", "''"},
      {"'10.1.2.5'", "'000000A3'", "'00:00:00'", "''"},
  };
  ASSERT_EQ(sink.rows.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Literal(sink.value(i, "av_FromIP")), expected[i].fromIP);
    EXPECT_EQ(Literal(sink.value(i, "av_ThreadID")), expected[i].threadID);
    EXPECT_EQ(Literal(sink.value(i, "av_Time")), expected[i].time);
    EXPECT_EQ(Literal(sink.value(i, "av_VirusName")), expected[i].virusName);
    EXPECT_EQ(Literal(sink.value(i, "av_Date")), "'2007-02-01'");
    EXPECT_EQ(Literal(sink.value(i, "av_LogRows")), "1");  // each line in a session of its own
  }
}

}  // namespace
}  // namespace kvt
