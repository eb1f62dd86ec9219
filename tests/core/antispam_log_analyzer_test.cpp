/*
 * Tests the anti-spam log analyzer through a fixture whose analyzer, sink, Analyze and RowErrors
 * are used directly. Each decision line has an address, a bracketed thread number and a timestamp,
 * and it becomes one row whose columns are compared as MySQL literals. Reason items set flags and
 * numbers, and a later item replaces an earlier one. Lines without a decision give no row. A line
 * that cannot be read becomes a row error with its file name and line number, while the rest of
 * the file is still stored.
 */
#include "core/antispam_log_analyzer.h"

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

// analyzer, sink, Analyze, RowErrors and fileName_ used below come from this fixture.
class AntiSpamLogAnalyzerTest : public testing::TAnalyzerFixture<TAntiSpamLogAnalyzer> {};

// The address, eight-digit thread number and full date and time that each decision line below
// starts with.
const std::string kPrefix = "10.1.2.3 [0000001A] 2007-01-31 10:55:43 ";

TEST_F(AntiSpamLogAnalyzerTest, DecodesTheColumnsOfOneLine) {
  struct Case {
    const char* name;
    std::string line;
    std::map<std::string, std::string> expected;  // column -> MySQL literal
  };
  // The first address is the recipient and the second the sender, each split at '@' and
  // lowercased. Score stays text ('7.5'), while Bayes and SpamAssassin become bare numbers:
  // "BAYES=0,95" reads as 0.95 and "SpamAssassin=12,5" as 12.5. Flags such as bw and HASH give
  // 'Y'; absent ones give 'N'. In the time-only case "[1A]" is padded to '0000001A'.
  const Case cases[] = {
      {"full decision; first address is the recipient",
       kPrefix + "MSG001 'rcpt <Bob@Example.COM>' 'from <Spam@Evil.ORG>' score=7.5 reason=[BAYES=0,95,bw,HASH] action=reject",
       {{"as_ThreadID", "'0000001A'"}, {"as_FromIP", "'10.1.2.3'"}, {"as_Date", "'2007-01-31'"},
        {"as_Time", "'10:55:43'"}, {"as_MessageID", "'MSG001'"}, {"as_ToAccount", "'bob'"},
        {"as_ToDomain", "'example.com'"}, {"as_FromAccount", "'spam'"}, {"as_FromDomain", "'evil.org'"},
        {"as_Score", "'7.5'"}, {"as_RSBayes", "0.95"}, {"as_RSSpamAssassin", "0"}, {"as_RSBW", "'Y'"},
        {"as_RSHash", "'Y'"}, {"as_RSContentFilter", "'N'"}, {"as_RSStaticFilter", "'N'"},
        {"as_RSChallengeResponse", "'N'"}, {"as_Action", "'reject'"}, {"as_LogRows", "1"}}},
      {"reason items in any case, with values",
       kPrefix + "M2 '<a@b.c>' '<d@e.f>' score=3 reason=[bayes=0.5,SpamAssassin=12,5,contentfilter,StaticFilter,"
                 "CHALLENGERESPONSE,Body=1,ByPass=x,charset=koi8-r] action=pass",
       {{"as_RSBayes", "0.5"}, {"as_RSSpamAssassin", "12.5"}, {"as_RSContentFilter", "'Y'"},
        {"as_RSStaticFilter", "'Y'"}, {"as_RSChallengeResponse", "'Y'"}, {"as_RSBW", "'N'"}, {"as_RSHash", "'N'"},
        {"as_RSBody", "'1'"}, {"as_RSByPass", "'x'"}, {"as_RSCharset", "'koi8-r'"}}},
      {"no reason: all flags N, both numbers 0",
       kPrefix + "M3 '<a@b.c>' '<d@e.f>' score=1 action=deliver",
       {{"as_RSBW", "'N'"}, {"as_RSContentFilter", "'N'"}, {"as_RSStaticFilter", "'N'"},
        {"as_RSChallengeResponse", "'N'"}, {"as_RSHash", "'N'"}, {"as_RSBayes", "0"},
        {"as_RSSpamAssassin", "0"}, {"as_RSBody", "''"}, {"as_Score", "'1'"}, {"as_Action", "'deliver'"}}},
      {"a later item replaces an earlier one of the same name",
       kPrefix + "M8 '<a@b.c>' '<d@e.f>' score=3 reason=[BAYES=0,07,bw,BAYES=1,SPAMASSASSIN=2,spamassassin=4,5,"
                 "BODY=a,body=b] action=x",
       {{"as_RSBayes", "1"}, {"as_RSSpamAssassin", "4.5"}, {"as_RSBody", "'b'"}, {"as_RSBW", "'Y'"}}},
      {"an item without a value keeps what an earlier one gave",
       kPrefix + "M9 '<a@b.c>' '<d@e.f>' score=3 reason=[BAYES=0,3,BAYES=,CHARSET=utf-8,CHARSET=] action=x",
       {{"as_RSBayes", "0.3"}, {"as_RSCharset", "'utf-8'"}}},
      {"reason without closing bracket reads no items, the action still counts",
       kPrefix + "M4 '<a@b.c>' '<d@e.f>' score=2 reason=[BAYES=0,9,bw action=hold",
       {{"as_RSBayes", "0"}, {"as_RSBW", "'N'"}, {"as_Action", "'hold'"}}},
      {"text starting with a quote has no message id",
       kPrefix + "'<a@b.c>' '<d@e.f>' score=2 action=x",
       {{"as_MessageID", "''"}, {"as_ToAccount", "'a'"}, {"as_FromAccount", "'d'"}}},
      {"the action is kept untrimmed",
       kPrefix + "M5 '<a@b.c>' '<d@e.f>' score=4 action= quarantine  ",
       {{"as_Score", "'4'"}, {"as_Action", "' quarantine  '"}}},
      {"a score without a blank after it stays empty",
       kPrefix + "M5 '<a@b.c>' '<d@e.f>' score=4",
       {{"as_Score", "''"}, {"as_Action", "''"}}},
      {"a control byte in the line is stored as ?",
       kPrefix + "M6 '<a@b.c>' '<d@e.f>' score=2 action=re\tject",
       {{"as_Action", "'re?ject'"}}},
      {"a time-only log takes the analyzer's day",
       "10.1.2.3 [1A] 23:05:01 M7 '<a@b.c>' '<d@e.f>' score=2 action=x",
       {{"as_Date", "'2007-02-01'"}, {"as_Time", "'23:05:01'"}, {"as_ThreadID", "'0000001A'"}}},
  };
  // Each case starts with an empty sink and LogDate at 2007-02-01, which only the time-only line
  // takes its date from. The CR LF is added here so the case lines stay free of it.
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

// Lines from the server itself, lines under 20 characters, lines with nothing after the timestamp
// and blank lines give neither rows nor errors.
TEST_F(AntiSpamLogAnalyzerTest, LinesWithoutADecisionGiveNothing) {
  struct Case {
    const char* name;
    std::string content;
  };
  const Case cases[] = {
      {"the server's own line", "SYSTEM [00000001] 2007-01-31 10:55:43 Anti-spam engine started\r\n"},
      {"shorter than 20 characters", "1.2.3.4 [1] 10:00:0\r\n"},
      {"nothing after the timestamp", kPrefix + "   \r\n"},
      {"empty lines", "\r\n\n\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Analyze(c.content);
    EXPECT_TRUE(sink.rows.empty());
    EXPECT_EQ(RowErrors.Count(), 0u);
  }
}

// The server line has a time-only stamp and comes first. The decision line after it still sets the
// format, expected as 2, and its time is read correctly.
TEST_F(AntiSpamLogAnalyzerTest, ServerLinesDoNotDecideTheTimestampFormat) {
  Analyze("SYSTEM [00000001] 10:55:43 started\n" + kPrefix + "M1 '<a@b.c>' '<d@e.f>' score=1 action=x\n");
  EXPECT_EQ(analyzer.TimestampFormat(), 2);
  ASSERT_EQ(sink.rows.size(), 1u);
  EXPECT_EQ(Literal(sink.value(0, "as_Time")), "'10:55:43'");
}

TEST_F(AntiSpamLogAnalyzerTest, ALaterNumberThatCannotBeReadFailsTheLine) {
  struct Case {
    const char* reasons;
    const char* message;
  };
  const Case cases[] = {
      {"BAYES=0,5,bw,BAYES=high", "'high' is not a valid floating point value"},
      {"SPAMASSASSIN=2,HASH,SpamAssassin=1e", "'1e' is not a valid floating point value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reasons);
    RowErrors.Clear();
    Analyze(kPrefix + "M1 '<a@b.c>' '<d@e.f>' score=1 reason=[" + c.reasons + "] action=x\n");
    EXPECT_TRUE(sink.rows.empty());
    ASSERT_EQ(RowErrors.Count(), 1u);
    EXPECT_EQ(RowErrors.Item(0).LineNo, 1);
    EXPECT_EQ(RowErrors.Item(0).Message, c.message);
  }
}

// With a server name set and details off, the whole row text is checked. Single quotes and
// backslashes are each doubled exactly once, and 0.00000123 is written as 1.23E-6. The last column
// is empty.
TEST_F(AntiSpamLogAnalyzerTest, MySQLRowTextEscapesEveryValueOnce) {
  analyzer.ServerName = "main";
  analyzer.SaveDetails = false;
  Analyze(kPrefix + "M'1 '<Bob@Example.COM>' '<x\\y@evil.org>' score=9\\9 "
                    "reason=[BODY=a'b,CHARSET=c\\d,BYPASS=no,BAYES=1,SPAMASSASSIN=0.00000123,StaticFilter] "
                    "action=it's\\done\n");
  ASSERT_EQ(sink.rows.size(), 1u);
  EXPECT_EQ(MySQLRowText(RowOf(sink.rows[0])),
            "('main','0000001A','10.1.2.3','2007-01-31','10:55:43','M''1','x\\\\y','evil.org','bob','example.com',"
            "'9\\\\9','a''b','no','c\\\\d',1,1.23E-6,'N','N','Y','N','N','it''s\\\\done',1,'')");
}

TEST_F(AntiSpamLogAnalyzerTest, StoresTheNumberedLineWhenSavingDetails) {
  const std::string line = kPrefix + "M1 '<a@b.c>' '<d@e.f>' score=1 action=x";
  Analyze("SYSTEM [00000001] 2007-01-31 10:55:40 started\r\n" + line + "\r\n");
  ASSERT_EQ(sink.rows.size(), 1u);
  EXPECT_EQ(DecodeLogText(sink.value(0, "as_Log").text), "         2 " + line);
}

// Four of the five lines fail: a thread number "XYZ" that cannot be read, an unreadable Bayes
// value, an unreadable SpamAssassin value and 30 February. Each error keeps its log type, line
// number and file name; only the first two messages are checked.
TEST_F(AntiSpamLogAnalyzerTest, FailedLinesAreRowErrorsAndStoreNothing) {
  const std::string good = "'<a@b.c>' '<d@e.f>' score=1 action=x";
  Analyze("10.1.2.3 [XYZ] 2007-01-31 10:55:43 M1 " + good + "\n" +                        // bad thread
          kPrefix + "M2 '<a@b.c>' '<d@e.f>' score=1 reason=[BAYES=high] action=x\n" +  // bad Bayes value
          "10.1.2.3 [00000000] 2007-01-31 10:55:43 M3 '<a@b.c>' '<d@e.f>' reason=[SPAMASSASSIN=1e] action=x\n" +
          "10.1.2.3 [1B] 2007-02-30 10:55:43 M4 " + good + "\n" +                            // impossible date
          kPrefix + "M5 " + good + "\n");
  ASSERT_EQ(RowErrors.Count(), 4u);
  const std::vector<TRowError> errors = RowErrors.Items();
  const std::int64_t lines[] = {1, 2, 3, 4};
  for (std::size_t i = 0; i < errors.size(); ++i) {
    EXPECT_EQ(errors[i].LogType, ltAntiSpam);
    EXPECT_EQ(errors[i].LineNo, lines[i]);
    EXPECT_EQ(errors[i].FileName, fileName_);
  }
  EXPECT_EQ(errors[0].Message, "'XYZ' is not a valid integer value");
  EXPECT_EQ(errors[1].Message, "'high' is not a valid floating point value");
  // Only the last line is stored, as a session of its own: nothing of the failed lines is in it.
  ASSERT_EQ(sink.rows.size(), 1u);
  EXPECT_EQ(Literal(sink.value(0, "as_MessageID")), "'M5'");
  EXPECT_EQ(Literal(sink.value(0, "as_LogRows")), "1");
  EXPECT_EQ(Literal(sink.value(0, "as_RSBayes")), "0");
}

}  // namespace
}  // namespace kvt
