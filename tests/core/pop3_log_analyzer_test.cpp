/*
 * Tests TPOP3LogAnalyzer on whole log files written to a temp directory. Each connection,
 * identified by its thread, becomes one row in a TMemoryRowSink. Its columns come from the USER,
 * PASS, APOP, AUTH, STAT, RETR and DELE exchanges, the timestamps and the numbered log lines.
 * Lines that cannot be decoded are recorded in the shared RowErrors with their line number while
 * the session goes on. Sessions still open at end of file are stored then. Line and Connection
 * build lines in the scientific format for one peer and thread.
 */
#include "core/pop3_log_analyzer.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/date_time.h"
#include "core/log_text_codec.h"
#include "core/mysql_row_text.h"
#include "core/row_errors.h"
#include "tests/support/memory_row_sink.h"
#include "tests/support/temp_dir.h"

namespace kvt {
namespace {

using namespace std::string_literals;
using testing::TMemoryRowSink;
using testing::RowOf;
using testing::Show;

// Padded Base64, as a client would send it in AUTH data.
std::string B64(const std::string& bytes) { return Base64Encode(bytes, true); }

// One line of thread 1A from 10.0.0.5 in the scientific timestamp format.
std::string Line(const std::string& text, const std::string& time = "2007-01-31 10:55:43") {
  // The layout is peer, thread in brackets, timestamp, then text; the thread here is hexadecimal.
  return "10.0.0.5 [1A] " + time + " " + text;
}

// A connection of thread 1A: greeting, the given lines after it, and the disconnect.
std::string Connection(const std::vector<std::string>& texts) {
  // Each connection opens with a connection line and a +OK greeting and closes with Disconnected.
  std::string log =
      Line("Connection from 10.0.0.5:1110") + "\r\n" + Line(">>> +OK POP3 server ready") + "\r\n";
  for (const std::string& t : texts) log += Line(t) + "\r\n";
  return log + Line("Disconnected") + "\r\n";
}

class POP3LogAnalyzerTest : public ::testing::Test {
 protected:
  // RowErrors is shared by all tests, so it is cleared on both sides to count only this test's
  // errors.
  void SetUp() override { RowErrors.Clear(); }
  void TearDown() override { RowErrors.Clear(); }

  // Analyzes log as one file; the rows land in sink.
  void Run(const std::string& log, bool saveDetails = true, TDay logDate = 0) {
    TPOP3LogAnalyzer analyzer(sink);
    analyzer.ServerName = "mail1";
    analyzer.SaveDetails = saveDetails;
    // LogDate zero leaves the day to the timestamps; time-only lines take it from here.
    analyzer.LogDate = logDate;
    ASSERT_TRUE(analyzer.Analyze(dir.write("p20070131.log", log)));
  }

  std::string value(std::size_t row, const char* column) const { return Show(sink.value(row, column)); }

  testing::TTempDir dir;
  TMemoryRowSink sink;
};

struct ColumnCase {
  const char* name;
  std::vector<std::string> texts;  // between greeting and disconnect
  std::vector<std::pair<const char*, std::string>> expected;
};

TEST_F(POP3LogAnalyzerTest, CommandsAndAnswersGiveTheColumns) {
  // Worked cases. A PASS answered -ERR gives password "F" and error "PASS". USER's argument is
  // trimmed and a lowercase "+ok" counts as success. RETR and TOP count only +OK answers, so the
  // RETR case gives 4. Only readable octet counts add to the size, giving 1200 + 800 = 2000.
  const ColumnCase cases[] = {
      {"password rejected",
       {"<<< USER john", ">>> +OK send password", "<<< PASS secret", ">>> -ERR invalid password"},
       {{"pop_Account", "john"}, {"pop_Password", "F"}, {"pop_Error", "PASS"}}},
      {"password accepted",
       {"<<< user  John ", ">>> +OK", "<<< PASS secret", ">>> +ok logged in"},
       {{"pop_Account", "John"}, {"pop_Password", "S"}, {"pop_Error", "OK"}}},
      {"no user", {"<<< NOOP", ">>> +OK"}, {{"pop_Account", ""}, {"pop_Password", "N"}, {"pop_Error", "OK"}}},
      {"RETR and TOP answers",
       {"<<< RETR 1", ">>> +OK 1200 octets", "<<< RETR 2", ">>> +OK 800 octets", "<<< RETR 3",
        ">>> -ERR no such message", "<<< TOP 4 10", ">>> +OK", "<<< RETR 5", ">>> +OK lots octets"},
       {{"pop_RETR_Count", "4"}, {"pop_RETR_Size", "2000"}}},
      {"DELE counts every answer",
       {"<<< DELE 1", ">>> +OK deleted", "<<< DELE 9", ">>> -ERR no such message"},
       {{"pop_DELE_Count", "2"}}},
      {"STAT answer", {"<<< STAT", ">>> +OK 3 4500"}, {{"pop_MsgCount", "3"}, {"pop_MsgSize", "4500"}}},
      {"STAT waits for its +OK",
       {"<<< STAT", ">>> -ERR not now", "<<< NOOP", ">>> +OK 7 100"},
       {{"pop_MsgCount", "7"}, {"pop_MsgSize", "100"}}},
      {"STAT numbers that cannot be read",
       {"<<< STAT", ">>> +OK 3 4500", "<<< STAT", ">>> +OK many 99x", "<<< STAT", ">>> +OK 12"},
       {{"pop_MsgCount", "3"}, {"pop_MsgSize", "4500"}}},
      {"APOP accepted",
       {"<<< APOP mrose c4c9334bac560ecc979e58001b3e22fb", ">>> +OK maildrop has 1 message"},
       {{"pop_Account", "mrose"}, {"pop_Password", "S"}, {"pop_Error", "OK"}}},
      {"APOP rejected is a failed password",
       {"<<< APOP mrose c4c9334bac560ecc979e58001b3e22fb", ">>> -ERR permission denied"},
       {{"pop_Account", "mrose"}, {"pop_Password", "F"}, {"pop_Error", "PASS"}}},
      {"RSET empties the account, keeps the counters",
       {"<<< USER john", ">>> +OK", "<<< DELE 1", ">>> +OK", "<<< RSET"},
       {{"pop_Account", ""}, {"pop_DELE_Count", "1"}, {"pop_Password", "F"}}},
      {"AUTH LOGIN",
       {"<<< AUTH LOGIN", ">>> + VXNlcm5hbWU6", "<<< " + B64("john@example.com"), ">>> + UGFzc3dvcmQ6",
        "<<< " + B64("secret"), ">>> +OK authenticated"},
       {{"pop_Account", "john@example.com"}, {"pop_AUTH", "S"}, {"pop_Password", "N"}}},
      {"AUTH PLAIN keeps the user, never the password",
       {"<<< AUTH PLAIN", ">>> +", "<<< " + B64("\0john\0secret"s), ">>> +OK"},
       {{"pop_Account", "john"}, {"pop_AUTH", "S"}}},
      {"AUTH PLAIN with an authorization id",
       {"<<< AUTH PLAIN", ">>> +", "<<< " + B64("admin\0jo\x01hn\0sec ret"s), ">>> +OK"},
       {{"pop_Account", "jo?hn"}, {"pop_AUTH", "S"}}},
      {"AUTH NTLM",
       {"<<< AUTH NTLM", ">>> +", "<<< " + B64("NTLMSSP\0"s + std::string(32, '\x01') + "HOST\x02"),
        ">>> +OK"},
       {{"pop_Account", "NTLM:HOST?"}, {"pop_AUTH", "S"}}},
      {"AUTH rejected",
       {"<<< AUTH LOGIN", ">>> + VXNlcm5hbWU6", "<<< " + B64("john"), ">>> -ERR authentication failed"},
       {{"pop_Account", "john"}, {"pop_AUTH", "F"}}},
      {"AUTH without mechanism lists them and goes on",
       {"<<< AUTH", ">>> +OK", "<<< USER john", ">>> +OK"},
       {{"pop_Account", "john"}, {"pop_AUTH", "N"}}},
      {"STLS then commands",
       {"<<< STLS", ">>> +OK begin TLS", "<<< USER john", ">>> +OK"},
       {{"pop_Account", "john"}}},
  };
  // The sink is emptied for each case; RowErrors is checked once after all cases.
  for (const ColumnCase& c : cases) {
    SCOPED_TRACE(c.name);
    sink.rows.clear();
    Run(Connection(c.texts));
    ASSERT_EQ(sink.rows.size(), 1u);
    for (const auto& [column, expected] : c.expected) EXPECT_EQ(value(0, column), expected) << column;
  }
  EXPECT_EQ(RowErrors.Count(), 0u);
}

TEST(POP3AuthAccountTest, NeverYieldsTheTextAfterTheLastNul) {
  // Malformed PLAIN messages too: whatever follows the last NUL may be a password.
  EXPECT_EQ(TPOP3LogAnalyzer::AuthAccount("john\0secret"s), "john");
  EXPECT_EQ(TPOP3LogAnalyzer::AuthAccount("\0\0secret"s), "");
  EXPECT_EQ(TPOP3LogAnalyzer::AuthAccount("john secret"), "john");
}

TEST_F(POP3LogAnalyzerTest, WholeRowAsMySQLValueText) {
  // The USER value holds a quote and a backslash so that the escaping in the row text can be
  // checked.
  const std::pair<const char*, const char*> lines[] = {
      {"10:55:43", "Connection from 10.0.0.5:1110"},
      {"10:55:43", ">>> +OK POP3 server ready"},
      {"10:55:44", "<<< USER o'brien\\x"},  // escaped once, by the MySQL text alone
      {"10:55:44", ">>> +OK"},
      {"10:55:45", "<<< PASS secret"},
      {"10:55:45", ">>> +OK"},
      {"10:55:45", "<<< STAT"},
      {"10:55:45", ">>> +OK 2 3000"},
      {"10:55:46", "<<< RETR 1"},
      {"10:55:46", ">>> +OK 1200 octets"},
      {"10:55:46", "<<< DELE 1"},
      {"10:55:46", ">>> +OK"},
      {"10:55:52", "Disconnected"},
  };
  std::string log;
  // LF-only line ends are read as well as CR LF.
  for (const auto& [time, text] : lines) log += Line(text, "2007-01-31 "s + time) + "\n";
  Run(log, /*saveDetails=*/false);
  ASSERT_EQ(sink.rows.size(), 1u);
  // The quote and the backslash are each doubled once. Duration 10 is 10:55:52 minus 10:55:43 plus
  // one second. The 13 lines match the count of lines given.
  EXPECT_EQ(
      MySQLRowText(RowOf(sink.rows[0])),
      "('mail1','0000001A','10.0.0.5','2007-01-31','10:55:43','10','o''brien\\\\x',1,1200,1,3000,2,'N','S',"
      "'OK','N',13,'')");
}

TEST_F(POP3LogAnalyzerTest, LogColumnHoldsTheNumberedLines) {
  const std::string first = Line("Connection from 10.0.0.5:1110");
  const std::string last = Line("Disconnected");
  Run(first + "\n" + last + "\n");
  ASSERT_EQ(sink.rows.size(), 1u);
  EXPECT_EQ(value(0, "pop_LogRows"), "2");
  // The column holds the encoded log; decoded, it shows each line numbered to width 10 and joined
  // by CR LF.
  EXPECT_EQ(DecodeLogText(sink.value(0, "pop_Log").text), "         1 " + first + "\r\n         2 " + last);
}

struct TimeCase {
  const char* name;
  std::string firstTime, lastTime;
  TDay logDate;
  const char *date, *time, *duration;
};

TEST_F(POP3LogAnalyzerTest, TimestampFormatsDatesAndExactDurations) {
  // Durations count both ends: 10:55:43 to 10:56:02 gives 20, 23:59:59 to 00:00:01 over midnight
  // gives 3, and equal times give 1.
  const TimeCase cases[] = {
      {"RFC 822", "Wed, 31 Jan 2007 10:55:43 +0100", "Wed, 31 Jan 2007 10:56:02 +0100", 0, "2007-01-31",
       "10:55:43", "20"},
      {"scientific over midnight", "2007-01-31 23:59:59", "2007-02-01 00:00:01", 0, "2007-01-31", "23:59:59",
       "3"},
      {"time only takes the log date", "10:55:43", "10:55:43", EncodeDate(2007, 2, 15), "2007-02-15",
       "10:55:43", "1"},
  };
  for (const TimeCase& c : cases) {
    SCOPED_TRACE(c.name);
    sink.rows.clear();
    Run(Line("Connection from 10.0.0.5:1110", c.firstTime) + "\n" + Line(">>> +OK ready", c.firstTime) +
            "\n" + Line("Disconnected", c.lastTime) + "\n",
        true, c.logDate);
    ASSERT_EQ(sink.rows.size(), 1u);
    EXPECT_EQ(value(0, "pop_Date"), c.date);
    EXPECT_EQ(value(0, "pop_Time"), c.time);
    EXPECT_EQ(value(0, "pop_Duration"), c.duration);
  }
  EXPECT_EQ(RowErrors.Count(), 0u);
}

TEST_F(POP3LogAnalyzerTest, DisconnectAloneStartsAtMidnightWithItsOwnPeer) {
  // With no earlier line, the session starts at midnight, so 00:00:00 to 00:01:00 gives 61
  // seconds. The thread is padded to 8 hex digits.
  Run("10.0.0.9 [3C] 2007-01-31 00:01:00 Disconnected\n");
  ASSERT_EQ(sink.rows.size(), 1u);
  EXPECT_EQ(value(0, "pop_FromIP"), "10.0.0.9");
  EXPECT_EQ(value(0, "pop_ThreadID"), "0000003C");
  EXPECT_EQ(value(0, "pop_Date"), "2007-01-31");
  EXPECT_EQ(value(0, "pop_Time"), "00:00:00");
  EXPECT_EQ(value(0, "pop_Duration"), "61");
}

TEST_F(POP3LogAnalyzerTest, ClientSessionTakesThePeerOfALaterLine) {
  // The SYSTEM line has no peer, so the peer comes from the next line of the same thread.
  Run("SYSTEM [2B] 10:00:00 Client session started\n"
      "192.0.2.7 [2B] 10:00:01 Client session connected to 192.0.2.7\n"
      "192.0.2.7 [2B] 10:00:02 Disconnected\n");
  ASSERT_EQ(sink.rows.size(), 1u);
  EXPECT_EQ(value(0, "pop_FromIP"), "192.0.2.7");
  EXPECT_EQ(value(0, "pop_ClientSession"), "Y");
  EXPECT_EQ(value(0, "pop_ThreadID"), "0000002B");
}

TEST_F(POP3LogAnalyzerTest, OpenSessionsAreStoredOldestFirstAtEndOfFile) {
  // Thread C closes first and is stored at once. B and A are still open at end of file and are
  // stored by start time. B has 3 lines and runs 10:00:00 to 10:00:03, which gives duration 4.
  Run("10.0.0.1 [B] 10:00:00 Connection from 10.0.0.1:1\n"
      "10.0.0.2 [A] 10:00:01 Connection from 10.0.0.2:1\n"
      "10.0.0.1 [B] 10:00:02 >>> +OK ready\n"
      "10.0.0.1 [B] 10:00:03 <<< USER bob\n"
      "10.0.0.3 [C] 10:00:04 Connection from 10.0.0.3:1\n"
      "10.0.0.3 [C] 10:00:05 Disconnected\n");
  ASSERT_EQ(sink.rows.size(), 3u);
  EXPECT_EQ(value(0, "pop_ThreadID"), "0000000C");
  EXPECT_EQ(value(1, "pop_ThreadID"), "0000000B");
  EXPECT_EQ(value(1, "pop_Account"), "bob");
  EXPECT_EQ(value(1, "pop_Duration"), "4");
  EXPECT_EQ(value(1, "pop_LogRows"), "3");
  EXPECT_EQ(value(2, "pop_ThreadID"), "0000000A");
}

TEST_F(POP3LogAnalyzerTest, ShortLinesAreSkippedSilently) {
  // The line is 19 bytes, one under the length a line needs, so it is dropped with no row error
  // and is not counted in the log rows.
  const std::string shortLine = "1 [1A] 10:55:43 <<<";
  ASSERT_EQ(shortLine.size(), 19u);
  Run("10.0.0.5 [1A] 10:55:43 Connection from 10.0.0.5:1110\n" + shortLine +
      "\n10.0.0.5 [1A] 10:55:43 >>> +OK ready\n10.0.0.5 [1A] 10:55:43 <<< USER john\n");
  ASSERT_EQ(sink.rows.size(), 1u);
  EXPECT_EQ(value(0, "pop_LogRows"), "3");
  EXPECT_EQ(value(0, "pop_Account"), "john");  // the short line did not stand in for the greeting
  EXPECT_EQ(RowErrors.Count(), 0u);
}

TEST_F(POP3LogAnalyzerTest, UndecodableLinesBecomeRowErrors) {
  // Three errors: a thread that is not hexadecimal, AUTH data that is not Base64 and a minute of
  // 61. The bad-thread line joins no session, so the session keeps the other 7 lines. The next
  // Base64 line after the bad data gives the account and a successful AUTH.
  Run(Line("Connection from 10.0.0.5:1110") + "\n" +         // 1
      "10.0.0.5 [XYZ] 2007-01-31 10:55:43 <<< USER eve\n" +  // 2: thread is not hexadecimal
      Line(">>> +OK ready") + "\n" +                         // 3
      Line("<<< AUTH LOGIN") + "\n" +                        // 4
      Line("<<< not*base64") + "\n" +                        // 5: AUTH data that is not Base64
      Line("<<< " + B64("john")) + "\n" +                    // 6
      Line(">>> +OK") + "\n" +                               // 7
      Line("Disconnected", "2007-01-31 10:61:00") + "\n");   // 8: impossible time
  ASSERT_EQ(RowErrors.Count(), 3u);
  EXPECT_EQ(RowErrors.Item(0).LineNo, 2);
  EXPECT_EQ(RowErrors.Item(0).LogType, ltPOP3);
  EXPECT_EQ(RowErrors.Item(1).LineNo, 5);
  EXPECT_EQ(RowErrors.Item(2).LineNo, 8);
  // The session went on after the errors and was stored at the end of the file.
  ASSERT_EQ(sink.rows.size(), 1u);
  EXPECT_EQ(value(0, "pop_Account"), "john");
  EXPECT_EQ(value(0, "pop_AUTH"), "S");
  EXPECT_EQ(value(0, "pop_LogRows"), "7");
}

}  // namespace
}  // namespace kvt
