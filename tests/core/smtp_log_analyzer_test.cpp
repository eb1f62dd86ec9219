/*
 * Tests for TSMTPLogAnalyzer. Each test builds an SMTP log as text, writes it to a temporary file
 * and runs Analyze into a TMemoryRowSink, then checks the stored rows column by column as Show
 * renders them. S, Log, Client and Opening build log lines from short scripts. kRowsCases is a
 * table of whole connections with their expected rows. Other tests cover timestamp forms, row
 * errors with their line numbers, MySQL escaping, the numbered lg_Log text, how long connections
 * keep their logs small, text cut to column size, and the table spec.
 */
#include "core/smtp_log_analyzer.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "core/date_time.h"
#include "core/log_text_codec.h"
#include "core/mysql_row_text.h"
#include "core/row_errors.h"
#include "fuzz/analyzer_invariants.h"
#include "tests/support/memory_row_sink.h"
#include "tests/support/temp_dir.h"

namespace kvt {
namespace {

using testing::TMemoryRowSink;
using testing::RowOf;
using testing::Show;
using Expect = std::map<std::string, std::string>;  // column -> value as Show gives it

// A line of thread 1A from 10.0.0.5, sec seconds after 2007-01-31 10:55:00.
std::string S(int sec, const std::string& text, const std::string& thread = "0000001A",
              const std::string& ip = "10.0.0.5") {
  char time[32];
  std::snprintf(time, sizeof time, "2007-01-31 10:55:%02d", sec);
  return ip + " [" + thread + "] " + time + " " + text;
}

// Script lines "ss text" become S(ss, text); anything else is taken as a whole log line.
std::string Log(const std::vector<std::string>& script) {
  std::string log;
  for (const std::string& l : script) {
    // A line counts as scripted only if its first two characters are digits followed by a blank,
    // and it has text after them. So "02 <<< QUIT" becomes S(2, "<<< QUIT"), while a full line
    // such as "too short line" is kept as it is.
    const bool scripted = l.size() > 3 && l[2] == ' ' && std::isdigit(static_cast<unsigned char>(l[0])) &&
                          std::isdigit(static_cast<unsigned char>(l[1]));
    // Every line, the last one included, ends with "\r\n".
    log += (scripted ? S(std::stoi(l.substr(0, 2)), l.substr(3)) : l) + "\r\n";
  }
  return log;
}

// A line of the outgoing thread 4003, sec seconds after 08:02:40 on 13 December 2026 (RFC 822 style).
std::string Client(int sec, const std::string& text, const std::string& ip = "SYSTEM") {
  char time[48];
  // The seconds start at 40, so Client(7, ...) stamps 08:02:47 with the +0100 offset.
  std::snprintf(time, sizeof time, "Sun, 13 Dec 2026 08:02:%02d +0100", 40 + sec);
  return ip + " [4003] " + time + " " + text;
}

// The usual opening of an incoming connection: connect, greeting, EHLO (lines 1-4).
std::vector<std::string> Opening(std::vector<std::string> rest) {
  std::vector<std::string> lines = {"00 Connected", "00 >>> 220 mail.example.com ESMTP",
                                    "01 <<< EHLO client.example.org", "01 >>> 250 mail.example.com"};
  lines.insert(lines.end(), rest.begin(), rest.end());
  return lines;
}

class SMTPLogAnalyzerTest : public ::testing::Test {
 protected:
  void SetUp() override { RowErrors.Clear(); }
  void TearDown() override { RowErrors.Clear(); }

  // Each call makes a new analyzer but writes into the same sink, so tests that run several logs
  // clear sink.rows first. logDate is only used for stamps that carry a time but no date. The file
  // is written again under the same name on each call.
  void Run(const std::string& log, bool saveDetails = true, TDay logDate = 0) {
    TSMTPLogAnalyzer analyzer(sink);
    analyzer.ServerName = "mx1";
    analyzer.SaveDetails = saveDetails;
    analyzer.LogDate = logDate;
    fileName = dir.write("s20070131.log", log);
    // Under gtest, a failed ASSERT here only leaves Run; the calling test goes on and then fails
    // on its own row checks.
    ASSERT_TRUE(analyzer.Analyze(fileName));
  }

  void ExpectRows(const std::vector<Expect>& rows) {
    // Only the columns named in each Expect are compared; columns not named are not checked.
    ASSERT_EQ(sink.rows.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
      for (const auto& [column, value] : rows[i])
        EXPECT_EQ(Show(sink.value(i, column)), value) << "row " << i << ", " << column;
  }

  testing::TTempDir dir;
  TMemoryRowSink sink;
  std::string fileName;
};

struct RowsCase {
  const char* name;
  std::vector<std::string> script;
  std::vector<Expect> rows;
};

const RowsCase kRowsCases[] = {
    {"bare connect is a port scan",
     {"00 Connected", "00 >>> 220 mail.example.com ESMTP", "02 DISCONNECTED"},
     {{{"lg_Server", "mx1"},
       {"lg_ThreadID", "0000001A"},
       {"lg_FromIP", "10.0.0.5"},
       {"lg_Date", "2007-01-31"},
       {"lg_Time", "10:55:00"},
       {"lg_Duration", "3"},
       {"lg_FromAccount", "NULL"},
       {"lg_FromDomain", "NULL"},
       {"lg_ToAccount", "NULL"},
       {"lg_ToDomain", "NULL"},
       {"lg_Helo", ""},
       {"lg_Size", "0"},
       {"lg_Scan", "PORT"},
       {"lg_Error", "SCAN"},
       {"lg_Incomplete", "Y"},
       {"lg_LogRows", "3"}}}},
    {"EHLO only is a protocol scan",
     Opening({"03 <<< QUIT", "03 >>> 221 Bye", "04 DISCONNECTED"}),
     {{{"lg_Helo", "client.example.org"},
       {"lg_Scan", "PROT"},
       {"lg_Error", "SCAN"},
       {"lg_Duration", "5"},
       {"lg_LogRows", "7"}}}},
    {"one message",
     Opening({"02 <<< MAIL FROM:<Alice@Example.ORG> SIZE=1234 BODY=8BITMIME", "02 >>> 250 Sender OK",
              "03 <<< RCPT TO:<Bob@example.com>", "03 >>> 250 Recipient OK", "04 <<< DATA",
              "04 >>> 354 Start mail input", "09 >>> 250 Message accepted", "10 <<< QUIT",
              "10 DISCONNECTED"}),
     {{{"lg_FromAccount", "alice"},
       {"lg_FromDomain", "example.org"},
       {"lg_ToAccount", "bob"},
       {"lg_ToDomain", "example.com"},
       {"lg_Size", "1234"},
       {"lg_Time", "10:55:00"},
       {"lg_Duration", "11"},
       {"lg_Scan", "N"},
       {"lg_Error", "OK"},
       {"lg_Incomplete", "N"},
       {"lg_ClientSession", "N"},
       {"lg_AUTH", "N"},
       {"lg_TLS", "N"},
       {"lg_Relay", "N"},
       {"lg_ATRN_res", "N"},
       {"lg_LogRows", "13"}}}},
    {"two recipients share sender, size and start",
     Opening({"02 <<< MAIL FROM:<alice@example.org> SIZE=1234", "02 >>> 250 OK",
              "03 <<< RCPT TO:<bob@example.com>", "03 >>> 250 OK", "05 <<< RCPT TO:<carol@example.com>",
              "05 >>> 250 OK", "06 <<< DATA", "08 >>> 250 OK", "09 DISCONNECTED"}),
     {{{"lg_FromAccount", "alice"},
       {"lg_ToAccount", "bob"},
       {"lg_Size", "1234"},
       {"lg_Time", "10:55:00"},
       {"lg_Duration", "6"},
       {"lg_LogRows", "9"}},
      {{"lg_FromAccount", "alice"},
       {"lg_ToAccount", "carol"},
       {"lg_Size", "1234"},
       {"lg_Time", "10:55:00"},
       {"lg_Duration", "10"},
       {"lg_LogRows", "13"}}}},
    {"tarpitting at the greeting marks every row",
     {"00 Connected", "00 >>> 220 mail.example.com ESMTP Tarpitting active",
      "02 <<< MAIL FROM:<alice@example.org>", "02 >>> 250 OK", "03 <<< RCPT TO:<bob@example.com>",
      "03 >>> 250 OK", "04 <<< RCPT TO:<carol@example.com>", "04 >>> 250 OK", "05 DISCONNECTED"},
     {{{"lg_Tarpitting", "Y"}, {"lg_Error", "TARP"}}, {{"lg_Tarpitting", "Y"}, {"lg_Error", "TARP"}}}},
    {"unknown user rejected in any case, and the RSET after it (no DATA) is ignored",
     Opening({"02 <<< MAIL FROM:<alice@example.org>", "02 >>> 250 OK", "03 <<< RCPT TO:<nobody@example.com>",
              "03 >>> 550 User Unknown - Rejecting", "04 <<< RSET", "04 >>> 250 OK", "05 <<< QUIT",
              "05 DISCONNECTED"}),
     {{{"lg_FromAccount", "alice"},
       {"lg_ToAccount", "nobody"},
       {"lg_UserUnknown", "Y"},
       {"lg_Error", "UNK"},
       {"lg_Duration", "6"},
       {"lg_LogRows", "12"}}}},
    {"RSET after DATA stores the message with its unknown recipient, ending at the RSET",
     Opening({"02 <<< MAIL FROM:<alice@example.org>", "02 >>> 250 OK", "03 <<< RCPT TO:<x@example.com>",
              "03 >>> 550 USER UNKNOWN - REJECTING", "04 <<< DATA", "05 >>> 250 Message queued as 0000ABCD",
              "06 <<< RSET", "08 <<< MAIL FROM:<z@example.net>", "08 >>> 250 OK",
              "09 <<< RCPT TO:<w@example.com>", "09 >>> 250 OK", "10 DISCONNECTED"}),
     {{{"lg_FromAccount", "alice"},
       {"lg_ToAccount", "x"},
       {"lg_UserUnknown", "Y"},
       {"lg_Error", "UNK"},
       {"lg_Time", "10:55:00"},
       {"lg_Duration", "7"},
       {"lg_LogRows", "11"}},
      {{"lg_FromAccount", "z"},
       {"lg_ToAccount", "w"},
       {"lg_UserUnknown", "N"},
       {"lg_Error", "OK"},
       {"lg_Time", "10:55:06"},
       {"lg_Duration", "5"},
       {"lg_LogRows", "16"}}}},
    {"unknown user accepted is a catch-all",
     Opening({"02 <<< MAIL FROM:<alice@example.org>", "02 >>> 250 OK", "03 <<< RCPT TO:<nobody@example.com>",
              "03 >>> 250 user unknown, delivered to postmaster", "05 DISCONNECTED"}),
     {{{"lg_UserUnknown", "N"}, {"lg_Error", "CA"}}}},
    {"null sender is empty, not NULL",
     Opening({"02 <<< MAIL FROM:<>", "02 >>> 250 OK", "03 <<< RCPT TO:<bob@example.com>", "03 >>> 250 OK",
              "04 DISCONNECTED"}),
     {{{"lg_FromAccount", ""},
       {"lg_FromDomain", ""},
       {"lg_Incomplete", "Y"},
       {"lg_Scan", "N"},
       {"lg_Error", "OK"}}}},
    {"<@> sender gives the account @",
     Opening({"02 <<< MAIL FROM:<@>", "02 >>> 250 OK", "03 <<< RCPT TO:<bob@example.com>", "03 >>> 250 OK",
              "04 DISCONNECTED"}),
     {{{"lg_FromAccount", "@"}, {"lg_FromDomain", ""}, {"lg_Incomplete", "N"}}}},
    {"a SIZE too big for the column is clamped",
     Opening({"02 <<< MAIL FROM:<alice@example.org> SIZE=99999999999999999999999", "02 >>> 250 OK",
              "03 DISCONNECTED"}),
     {{{"lg_Size", "2147483647"}}}},
    {"message deleted by an unnamed filter",
     Opening({"02 <<< MAIL FROM:<alice@example.org>", "02 >>> 250 OK", "03 <<< RCPT TO:<bob@example.com>",
              "03 >>> 250 OK", "04 <<< DATA", "06 Message deleted by filter", "07 DISCONNECTED"}),
     {{{"lg_DeletedByFilter", "<unknown>"}, {"lg_Error", "DBF"}}}},
    {"message deleted by a named filter",
     Opening({"02 <<< MAIL FROM:<alice@example.org>", "02 >>> 250 OK", "03 <<< RCPT TO:<bob@example.com>",
              "03 >>> 250 OK", "04 <<< DATA", "06 MESSAGE DELETED BY FILTER  Block-Exe ", "07 DISCONNECTED"}),
     {{{"lg_DeletedByFilter", "Block-Exe"}, {"lg_Error", "DBF"}}}},
    {"filter after an anti-virus line: AV wins the result",
     Opening({"02 <<< MAIL FROM:<alice@example.org>", "02 >>> 250 OK", "03 <<< RCPT TO:<bob@example.com>",
              "03 >>> 250 OK", "04 <<< DATA", "05 AV Virus Eicar-Test found", "06 Message deleted by filter",
              "07 DISCONNECTED"}),
     {{{"lg_AV", "Virus Eicar-Test found"}, {"lg_DeletedByFilter", "AV"}, {"lg_Error", "AV"}}}},
    {"anti-virus report line",
     Opening({"02 <<< MAIL FROM:<alice@example.org>", "02 >>> 250 OK", "03 <<< RCPT TO:<bob@example.com>",
              "03 >>> 250 OK", "04 <<< DATA", "05 ANTIVIRUS - Virus found: Eicar-Test", "07 DISCONNECTED"}),
     {{{"lg_AV", "Virus found: Eicar-Test"}, {"lg_Error", "AV"}}}},
    {"a thread seen only at its end is dated at midnight with its own peer",
     {"10.0.0.9 [0000003C] 2007-01-31 10:55:07 DISCONNECTED"},
     {{{"lg_FromIP", "10.0.0.9"},
       {"lg_ThreadID", "0000003C"},
       {"lg_Date", "2007-01-31"},
       {"lg_Time", "00:00:00"},
       {"lg_Duration", "39308"},
       {"lg_Scan", "PORT"},
       {"lg_Error", "SCAN"},
       {"lg_LogRows", "1"}}}},
    {"RSET before DATA abandons the message",
     Opening({"02 <<< MAIL FROM:<alice@example.org>", "02 >>> 250 OK", "03 <<< RCPT TO:<bob@example.com>",
              "03 >>> 250 OK", "04 <<< RSET", "04 >>> 250 OK", "05 <<< MAIL FROM:<carol@example.org>",
              "05 >>> 250 OK", "06 <<< RCPT TO:<dave@example.com>", "06 >>> 250 OK", "07 DISCONNECTED"}),
     {{{"lg_FromAccount", "carol"},
       {"lg_ToAccount", "dave"},
       {"lg_Time", "10:55:04"},
       {"lg_Duration", "4"}}}},
    {"a second MAIL FROM stores the first message with its own sender and size",
     Opening({"02 <<< MAIL FROM:<alice@example.org> SIZE=100", "02 >>> 250 OK",
              "03 <<< RCPT TO:<bob@example.com>", "03 >>> 250 OK", "04 <<< DATA", "05 >>> 250 OK queued",
              "06 <<< MAIL FROM:<carol@example.org> SIZE=200", "06 >>> 250 OK",
              "07 <<< RCPT TO:<dave@example.com>", "07 >>> 250 OK", "08 <<< DATA", "09 >>> 250 OK queued",
              "10 <<< QUIT", "10 DISCONNECTED"}),
     {{{"lg_FromAccount", "alice"},
       {"lg_ToAccount", "bob"},
       {"lg_Size", "100"},
       {"lg_Time", "10:55:00"},
       {"lg_Duration", "7"},
       {"lg_LogRows", "11"}},
      {{"lg_FromAccount", "carol"},
       {"lg_ToAccount", "dave"},
       {"lg_Size", "200"},
       {"lg_Time", "10:55:06"},
       {"lg_Duration", "5"},
       {"lg_LogRows", "18"}}}},
    {"RSET after DATA stores the message, then the next one",
     Opening({"02 <<< MAIL FROM:<alice@example.org> SIZE=100", "02 >>> 250 OK",
              "03 <<< RCPT TO:<bob@example.com>", "03 >>> 250 OK", "04 <<< DATA", "05 >>> 250 OK queued",
              "06 <<< RSET", "06 >>> 250 OK", "07 <<< MAIL FROM:<carol@example.org>", "07 >>> 250 OK",
              "08 <<< RCPT TO:<dave@example.com>", "08 >>> 250 OK", "09 DISCONNECTED"}),
     {{{"lg_FromAccount", "alice"}, {"lg_ToAccount", "bob"}, {"lg_Size", "100"}, {"lg_Duration", "7"}},
      {{"lg_FromAccount", "carol"}, {"lg_ToAccount", "dave"}, {"lg_Size", "0"}, {"lg_Time", "10:55:06"}}}},
    {"no empty row after a stored message at DISCONNECTED",
     Opening({"02 <<< MAIL FROM:<alice@example.org>", "02 >>> 250 OK", "03 <<< RCPT TO:<bob@example.com>",
              "03 >>> 250 OK", "04 <<< DATA", "05 >>> 250 OK queued", "06 <<< RSET", "06 >>> 250 OK",
              "07 <<< QUIT", "07 DISCONNECTED"}),
     {{{"lg_ToAccount", "bob"}, {"lg_Error", "OK"}}}},
    {"no empty row after a stored message at the end of the file",
     Opening({"02 <<< MAIL FROM:<alice@example.org>", "02 >>> 250 OK", "03 <<< RCPT TO:<bob@example.com>",
              "03 >>> 250 OK", "04 <<< DATA", "05 >>> 250 OK queued", "06 <<< RSET", "06 >>> 250 OK"}),
     {{{"lg_ToAccount", "bob"}}}},
    {"access not allowed belongs to one recipient",
     Opening({"02 <<< MAIL FROM:<alice@example.org>", "02 >>> 250 OK", "03 <<< RCPT TO:<boss@example.com>",
              "03 >>> 550 Access not allowed", "04 <<< RCPT TO:<bob@example.com>", "04 >>> 250 OK",
              "05 DISCONNECTED"}),
     {{{"lg_ToAccount", "boss"}, {"lg_AccessNotAllowed", "Y"}, {"lg_Error", "ANA"}},
      {{"lg_ToAccount", "bob"},
       {"lg_FromAccount", "alice"},
       {"lg_AccessNotAllowed", "N"},
       {"lg_Error", "OK"}}}},
    {"ETRN without mail",
     Opening({"02 <<< ETRN example.org", "02 >>> 458 You have no mail", "03 <<< QUIT", "03 DISCONNECTED"}),
     {{{"lg_ETRN", "example.org"}, {"lg_ATRN_res", "F"}, {"lg_Scan", "PROT"}, {"lg_Error", "SCAN"}}}},
    {"ATRN reversing the connection ends the session; later lines start a new one",
     Opening({"02 <<< ATRN example.org", "03 >>> 250 OK now reversing connection", "04 Reversed",
              "04 >>> 220 client.example.org ready", "05 <<< MAIL FROM:<carol@example.org>", "05 >>> 250 OK",
              "06 <<< RCPT TO:<dave@example.org>", "06 >>> 250 OK", "07 DISCONNECTED"}),
     {{{"lg_ATRN", "example.org"},
       {"lg_ATRN_res", "S"},
       {"lg_Scan", "N"},
       {"lg_Incomplete", "N"},
       {"lg_Error", "OK"},
       {"lg_Duration", "3"},
       {"lg_LogRows", "6"}},
      {{"lg_ATRN", ""},
       {"lg_ATRN_res", "N"},
       {"lg_Helo", ""},
       {"lg_FromAccount", "carol"},
       {"lg_Time", "10:55:04"},
       {"lg_Duration", "4"},
       {"lg_LogRows", "7"}}}},
    {"STARTTLS and AUTH succeed",
     {"00 Connected", "00 >>> 220 mail.example.com ESMTP", "02 <<< STARTTLS", "02 >>> 220 Ready to start TLS",
      "03 <<< AUTH LOGIN", "03 >>> 334 VXNlcm5hbWU6", "04 >>> 235 Authentication successful",
      "05 DISCONNECTED"},
     {{{"lg_TLS", "S"}, {"lg_AUTH", "S"}, {"lg_Scan", "PROT"}, {"lg_Error", "SCAN"}}}},
    {"AUTH fails",
     Opening({"03 <<< AUTH LOGIN", "04 >>> 535 Authentication failed", "05 DISCONNECTED"}),
     {{{"lg_TLS", "N"}, {"lg_AUTH", "F"}}}},
    {"sender on a black list",
     Opening({"02 <<< MAIL FROM:<spammer@example.biz>", "02 >>> 550 Listed in DNSBL zen.example.net",
              "03 DISCONNECTED"}),
     {{{"lg_DNSBL", "zen.example.net"}, {"lg_Error", "DNSBL"}, {"lg_Incomplete", "N"}}}},
    {"sender domain must exist",
     Opening({"02 <<< MAIL FROM:<alice@nowhere.invalid>", "02 >>> 550 Sender domain must exist",
              "03 DISCONNECTED"}),
     {{{"lg_DomainSenderMustExist", "Y"}, {"lg_Error", "SDME"}}}},
    {"relaying refused",
     Opening({"02 <<< MAIL FROM:<alice@example.org>", "02 >>> 250 OK", "03 <<< RCPT TO:<eve@elsewhere.net>",
              "03 >>> 550 We do not relay", "04 DISCONNECTED"}),
     {{{"lg_Relay", "F"}, {"lg_Error", "WDNR"}}}},
    {"recipient forwarded",
     Opening({"02 <<< MAIL FROM:<alice@example.org>", "02 >>> 250 OK", "03 <<< RCPT TO:<bob@example.com>",
              "03 >>> 251 User not local; will forward", "04 DISCONNECTED"}),
     {{{"lg_Relay", "S"}, {"lg_Error", "OK"}}}},
    {"spam rejection",
     Opening({"02 <<< MAIL FROM:<alice@example.org>", "02 >>> 250 OK", "03 <<< RCPT TO:<bob@example.com>",
              "03 >>> 250 OK", "04 <<< DATA", "05 >>> 554 Message refused (spam rejection)",
              "06 DISCONNECTED"}),
     {{{"lg_Error", "AS"}}}},
    {"summary with seven tokens",
     Opening({"02 *** <Dave@Example.NET> 1 0 3456 12 OK 00AB12CD", "03 DISCONNECTED"}),
     {{{"lg_FromAccount", "dave"},
       {"lg_FromDomain", "example.net"},
       {"lg_Size", "3456"},
       {"lg_MessageID", "00AB12CD"},
       {"lg_ToAccount", "NULL"},
       {"lg_Scan", "N"},
       {"lg_Error", "OK"}}}},
    {"summary: a blank inside <...> does not split; content filter",
     Opening({"02 *** <Dave Smith@Example.net> 1 0 3456 12 content-filter", "03 DISCONNECTED"}),
     {{{"lg_FromAccount", "dave smith"},
       {"lg_DeletedByFilter", "content-filter"},
       {"lg_MessageID", ""},
       {"lg_Error", "DBF"}}}},
    {"summary reporting an error",
     Opening({"02 *** <dave@example.net> 1 0 3456 12 Too-Data 00AB12CD", "03 DISCONNECTED"}),
     {{{"lg_Error", "ERROR"}}}},
    {"outgoing connection that could not connect",
     {"SYSTEM [0000002B] 2007-01-31 10:55:00 Client session message id 0000ABCD to example.net",
      "SYSTEM [0000002B] 2007-01-31 10:55:00 Resolving example.net",
      "192.0.2.7 [0000002B] 2007-01-31 10:55:01 Client session message id 0000ABCD connecting",
      "SYSTEM [0000002B] 2007-01-31 10:55:31 Could not connect to 192.0.2.7",
      "SYSTEM [0000002B] 2007-01-31 10:55:31 DISCONNECTED"},
     {{{"lg_ClientSession", "Y"},
       {"lg_MessageID", "0000ABCD"},
       {"lg_FromIP", "192.0.2.7"},
       {"lg_Scan", "N"},
       {"lg_Error", "CNC"},
       {"lg_Duration", "32"}}}},
    {"outgoing connection that connected after a failure",
     {"SYSTEM [0000002B] 2007-01-31 10:55:00 Client session message id 0000ABCD to example.net",
      "SYSTEM [0000002B] 2007-01-31 10:55:00 Resolving example.net",
      "SYSTEM [0000002B] 2007-01-31 10:55:31 Could not connect to 192.0.2.7",
      "SYSTEM [0000002B] 2007-01-31 10:55:32 Connected to 192.0.2.8",
      "SYSTEM [0000002B] 2007-01-31 10:55:33 DISCONNECTED"},
     {{{"lg_FromIP", "SYSTEM"}, {"lg_Error", "OK"}}}},
    {"client-session lines are read without their prefix: could not connect",
     {Client(0, "Client session message id 0000ABCD for example.net"), Client(1, "Resolving example.net"),
      Client(4, "Client session could not connect to 172.16.83.35"), Client(5, "DISCONNECTED")},
     {{{"lg_ThreadID", "00004003"},
       {"lg_ClientSession", "Y"},
       {"lg_MessageID", "0000ABCD"},
       {"lg_FromIP", "SYSTEM"},
       {"lg_Date", "2026-12-13"},
       {"lg_Error", "CNC"},
       {"lg_Duration", "6"}}}},
    {"client-session lines are read without their prefix: connected clears could not connect",
     {Client(0, "Client session message id 0000ABCD for example.net"), Client(1, "Resolving example.net"),
      Client(4, "Client session could not connect to 172.16.83.35"),
      Client(6, "Client session connected to 172.16.83.36", "172.16.83.36"), Client(7, "DISCONNECTED")},
     {{{"lg_FromIP", "172.16.83.36"}, {"lg_Error", "OK"}}}},
    {"a message id is taken off a client-session line before its rules",
     {Client(0, "Client session to example.net"), Client(1, "Resolving example.net"),
      Client(4, "Client session message id 0000ABCD could not connect to 172.16.83.35"),
      Client(5, "Client session DISCONNECTED")},
     {{{"lg_MessageID", "0000ABCD"}, {"lg_Error", "CNC"}, {"lg_Duration", "6"}, {"lg_LogRows", "4"}}}},
};

// Every case must leave no row errors. RowErrors is not cleared between cases, so an error in one
// case also fails every later case.
TEST_F(SMTPLogAnalyzerTest, RowsOfConnections) {
  for (const RowsCase& c : kRowsCases) {
    SCOPED_TRACE(c.name);
    sink.rows.clear();
    Run(Log(c.script));
    ExpectRows(c.rows);
    EXPECT_EQ(RowErrors.Count(), 0u);
  }
}

// The three stamp forms are RFC 822 with an offset, date and time, and time alone. In the RFC 822
// case, 10:55:40 to 10:55:52 gives 13. Across midnight, 23:59:59 to 00:00:01 gives 3, and the row
// keeps the first day's date. With a time alone, the row takes its date from logDate.
TEST_F(SMTPLogAnalyzerTest, TimestampFormats) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    TDay logDate;
    Expect row;
  };
  // A date different from the file name's, so the test shows the row takes LogDate, not the name.
  const TDay march15 = EncodeDate(2007, 3, 15);
  const Case cases[] = {
      {"RFC 822",
       {"10.0.0.5 [1A] Wed, 31 Jan 2007 10:55:40 +0100 Connected",
        "10.0.0.5 [1A] Wed, 31 Jan 2007 10:55:40 +0100 >>> 220 ready",
        "10.0.0.5 [1A] Wed, 31 Jan 2007 10:55:52 +0100 DISCONNECTED"},
       0,
       {{"lg_Date", "2007-01-31"}, {"lg_Time", "10:55:40"}, {"lg_Duration", "13"}}},
      {"scientific, across midnight",
       {"10.0.0.5 [1A] 2007-02-01 23:59:59 Connected", "10.0.0.5 [1A] 2007-02-01 23:59:59 >>> 220 ready",
        "10.0.0.5 [1A] 2007-02-02 00:00:01 DISCONNECTED"},
       0,
       {{"lg_Date", "2007-02-01"}, {"lg_Time", "23:59:59"}, {"lg_Duration", "3"}}},
      {"time only takes the log date",
       {"10.0.0.5 [1A] 10:55:40 Connected", "10.0.0.5 [1A] 10:55:40 >>> 220 ready",
        "10.0.0.5 [1A] 10:55:40 DISCONNECTED"},
       march15,
       {{"lg_Date", "2007-03-15"}, {"lg_Time", "10:55:40"}, {"lg_Duration", "1"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sink.rows.clear();
    Run(Log(c.lines), true, c.logDate);
    ExpectRows({c.row});
    EXPECT_EQ(RowErrors.Count(), 0u);
  }
}

TEST_F(SMTPLogAnalyzerTest, OpenSessionsAreStoredOldestFirstAtEndOfFile) {
  // Thread 2b connects before 1a, so its row comes first even though 1a has more lines. Each row's
  // lg_LogRows counts only its own thread's lines: 2 for 2b and 3 for 1a. The thread ids show up
  // padded to eight characters and upper-cased.
  Run(Log({S(0, "Connected", "2b", "10.0.0.6"), S(0, "Connected", "1a"),
           S(1, ">>> 220 ready", "2b", "10.0.0.6"), S(1, ">>> 220 ready", "1a"),
           S(2, "<<< HELO laptop", "1a")}));
  ExpectRows(
      {{{"lg_ThreadID", "0000002B"}, {"lg_FromIP", "10.0.0.6"}, {"lg_Scan", "PORT"}, {"lg_LogRows", "2"}},
       {{"lg_ThreadID", "0000001A"}, {"lg_Helo", "laptop"}, {"lg_Scan", "PROT"}, {"lg_LogRows", "3"}}});
}

TEST_F(SMTPLogAnalyzerTest, RowErrorsCarryLineNumbersAndSessionsGoOn) {
  Run(Log({
      "too short line",                                // 1
      "10.0.0.5 [XYZ] 2007-01-31 10:55:00 Connected",  // 2
      "00 Connected",                                  // 3
      "00 >>> 220 ready",                              // 4
      "01 *** a b c d e",                              // 5
      "02 *** <alice@example.org> 1 0 12 x bounced",   // 6: sender and size set before the error
      "03 *** <carol@example.org> 1 0 big x OK",       // 7: sender set before the error
      "04 DISCONNECTED",                               // 8
  }));
  struct Expected {
    std::int64_t lineNo;
    const char* message;
  };
  const Expected expected[] = {
      {1, "Line is too short"},
      {2, "'XYZ' is not a valid integer value"},
      {5, "ParseSummary:Invalid summary (a b c d e)."},
      {6, "DecodeResult(\"BOUNCED\"): not implemented."},
      {7, "'big' is not a valid integer value"},
  };
  const std::vector<TRowError> errors = RowErrors.Items();
  ASSERT_EQ(errors.size(), std::size(expected));
  for (std::size_t i = 0; i < errors.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(errors[i].LogType, ltSMTP);
    EXPECT_EQ(errors[i].LineNo, expected[i].lineNo);
    EXPECT_EQ(errors[i].Message, expected[i].message);
    EXPECT_EQ(errors[i].FileName, fileName);
  }
  ExpectRows({{{"lg_FromAccount", "carol"}, {"lg_Size", "12"}, {"lg_Error", "OK"}, {"lg_LogRows", "6"}}});
}

TEST_F(SMTPLogAnalyzerTest, MySQLRowTextEscapesEachValueOnceAcrossRows) {
  TSMTPLogAnalyzer analyzer(sink);
  // The quote in the server name must come out doubled in both rows.
  analyzer.ServerName = "mx'1";
  analyzer.SaveDetails = false;
  fileName = dir.write(
      "s20070131.log",
      Log({"40 Connected", "40 >>> 220 ready", "41 <<< EHLO o'brien.example",
           "42 <<< MAIL FROM:<Back\\Slash@Example.org> SIZE=2048", "42 >>> 250 OK",
           "43 <<< RCPT TO:<bob@example.com>", "43 >>> 250 OK", "44 <<< RCPT TO:<carol@example.com>",
           "44 >>> 250 OK", "45 AV it's a \\virus\\", "45 DISCONNECTED"}));
  // The two rows share the server, helo and sender. If a value were escaped again for the second
  // row, its quotes and backslashes would double twice.
  ASSERT_TRUE(analyzer.Analyze(fileName));
  ASSERT_EQ(sink.rows.size(), 2u);
  // Quotes are doubled and backslashes doubled. The sender is lower-cased to back\\slash.
  // lg_LogRows is the unquoted 8: the lines from 40 Connected to carol's RCPT at 44 end bob's row.
  // With details off, lg_Log comes out as ''.
  EXPECT_EQ(
      MySQLRowText(RowOf(sink.rows[0])),
      R"x(('mx''1','0000001A','10.0.0.5','2007-01-31','10:55:40','','5','back\\slash','example.org',)x"
      R"x('bob','example.com','o''brien.example','N','','N','','N','','','','2048','N','N','N','N','N',)x"
      R"x('N','N','OK','N',8,''))x");
  // carol's row runs to DISCONNECTED: 11 lines, duration 6 (seconds 40 to 45). The AV line's quote
  // and backslashes are escaped once.
  EXPECT_EQ(
      MySQLRowText(RowOf(sink.rows[1])),
      R"x(('mx''1','0000001A','10.0.0.5','2007-01-31','10:55:40','','6','back\\slash','example.org',)x"
      R"x('carol','example.com','o''brien.example','N','','N','','N','it''s a \\virus\\','','','2048',)x"
      R"x('N','N','N','N','N','N','N','AV','N',11,''))x");
}

TEST_F(SMTPLogAnalyzerTest, LogColumnHoldsTheNumberedLines) {
  const std::string first = S(0, "Connected");
  const std::string last = S(1, "DISCONNECTED");
  Run(first + "\r\n" + last + "\r\n");
  ASSERT_EQ(sink.rows.size(), 1u);
  // Each stored line is prefixed with its number, right-aligned in ten places and followed by a
  // blank. Lines are joined by "\r\n" with none after the last. The column holds encoded text, so
  // it is compared after DecodeLogText.
  EXPECT_EQ(DecodeLogText(sink.value(0, "lg_Log").text), "         1 " + first + "\r\n         2 " + last);

  sink.rows.clear();
  Run(first + "\r\n", false);
  // With SaveDetails false, the log column is never assigned at all.
  EXPECT_EQ(sink.value(0, "lg_Log").kind, TRowValue::Kind::Unassigned);
}

// A connection that tries `recipients` addresses after the opening (lines 1-6), each refused,
// then quits; `ending` are its last lines.
std::vector<std::string> DictionaryAttack(int recipients, std::vector<std::string> ending = {
                                                              "59 <<< QUIT", "59 >>> 221 Bye", "59 DISCONNECTED"}) {
  std::vector<std::string> script =
      Opening({"02 <<< MAIL FROM:<spam@scanner.example>", "02 >>> 250 Sender OK"});
  for (int i = 0; i < recipients; ++i) {
    const std::string address = "<user" + std::to_string(i) + "@example.com>";
    script.push_back("03 <<< RCPT TO:" + address);
    script.push_back("03 >>> 550 5.1.1 " + address + "... User unknown; rejecting");
  }
  script.insert(script.end(), ending.begin(), ending.end());
  return script;
}

// The lines 1..count of a log as a row stores them whole.
std::string WholeLog(const std::string& log, int count) {
  std::string whole;
  std::size_t start = 0;
  // This builds the same layout as the lg_Log column. It expects the log to hold at least count
  // lines, each ended by "\r\n".
  for (int n = 1; n <= count; ++n) {
    const std::size_t end = log.find("\r\n", start);
    char number[16];
    std::snprintf(number, sizeof number, "%10d ", n);
    whole += (n > 1 ? "\r\n" : "") + std::string(number) + log.substr(start, end - start);
    start = end + 2;
  }
  return whole;
}

// Each recipient of a long connection keeps a row whose log shows the connection's opening and
// the row's own command and reply; the lines between are left out with a note, and the last row
// holds them all. So the rows cost what the lines cost, not their square.
TEST_F(SMTPLogAnalyzerTest, ALongConnectionsRowsShowTheirOwnLinesAndItsLastRowAllOfThem) {
  const int recipients = 300;
  const std::string log = Log(DictionaryAttack(recipients));
  Run(log);
  ASSERT_EQ(sink.rows.size(), std::size_t(recipients));
  const std::string opening = WholeLog(log, 6);
  for (int i = 0; i < recipients; ++i) {
    SCOPED_TRACE("row " + std::to_string(i));
    const int logRows = int(sink.value(i, "lg_LogRows").integer);
    EXPECT_EQ(Show(sink.value(i, "lg_ToAccount")), "user" + std::to_string(i));
    const std::string stored = DecodeLogText(sink.value(i, "lg_Log").text);
    // A row short enough, or the connection's last row, stores every line up to its end.
    if (i == recipients - 1 || logRows <= TLogRows::kWholeLines) {
      EXPECT_EQ(stored, WholeLog(log, logRows));
      continue;
    }
    // Opening, note, the row's command, its reply and the next recipient's command that ended it.
    const std::string own = "<user" + std::to_string(i) + "@example.com>";
    // These are the last three numbered lines of the row's prefix. The shorter prefix is removed
    // together with the "\r\n" (+2) that joined it.
    const std::string ownLines = WholeLog(log, logRows).substr(WholeLog(log, logRows - 3).size() + 2);
    EXPECT_EQ(stored, opening + "\r\n       ... " + std::to_string(logRows - 9) +
                          " lines left out; the connection's last row holds all its lines\r\n" + ownLines);
    EXPECT_NE(ownLines.find("RCPT TO:" + own), std::string::npos);
    EXPECT_NE(ownLines.find(">>> 550 5.1.1 " + own), std::string::npos);
  }
  // The last row counts all 6 + 600 + 3 = 609 lines.
  EXPECT_EQ(sink.value(recipients - 1, "lg_LogRows").integer, 6 + 2 * recipients + 3);
}

// Which row is a long connection's last shows only at its next row or its end: however the
// connection ends, its last stored row holds all its lines, and with details off nothing changes.
TEST_F(SMTPLogAnalyzerTest, ALongConnectionsLastRowHoldsAllItsLinesHoweverItEnds) {
  // lastLogRows counts the ending's lines that belong to the last row. A cut-off file leaves 1A
  // open until the end, with only NOOP after the recipients. At RSET the row takes DATA, 354 and
  // RSET, and the QUIT and DISCONNECTED after it belong to no row.
  struct Case {
    const char* name;
    std::vector<std::string> ending;
    int lastLogRows;  // lines of the last row, after the 6 + 2 * 150 of the recipients
  } cases[] = {
      {"disconnected", {"59 <<< QUIT", "59 DISCONNECTED"}, 2},
      {"cut off by the end of the file", {"59 <<< NOOP"}, 1},
      // The row is stored at RSET; what follows is no row of its own.
      {"stored at RSET", {"58 <<< DATA", "58 >>> 354 go on", "59 <<< RSET", "59 <<< QUIT", "59 DISCONNECTED"}, 3},
  };
  const int recipients = 150;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const bool details : {true, false}) {
      sink.rows.clear();
      const std::string log = Log(DictionaryAttack(recipients, c.ending));
      // Another connection's row in between: rows held back keep their order among themselves.
      Run(log + S(30, "Connected", "0000002B") + "\r\n" + S(31, "DISCONNECTED", "0000002B") + "\r\n", details);
      ASSERT_EQ(sink.rows.size(), std::size_t(recipients + 1));
      std::vector<std::string> recipientsStored;
      for (std::size_t r = 0; r < sink.rows.size(); ++r)
        if (Show(sink.value(r, "lg_ThreadID")) == "0000001A") recipientsStored.push_back(Show(sink.value(r, "lg_ToAccount")));
      ASSERT_EQ(recipientsStored.size(), std::size_t(recipients));
      for (int i = 0; i < recipients; ++i) EXPECT_EQ(recipientsStored[i], "user" + std::to_string(i));
      if (!details) {
        // With details off, the first recipient's row is the first row in the sink.
        EXPECT_EQ(Show(sink.value(0, "lg_ToAccount")), "user0");  // stored as it came
        continue;
      }
      std::size_t last = 0;
      for (std::size_t r = 0; r < sink.rows.size(); ++r)
        if (Show(sink.value(r, "lg_ThreadID")) == "0000001A") last = r;
      // For "disconnected": 6 + 300 + 2 = 308 lines, all of them in the last row.
      const int lastLogRows = 6 + 2 * recipients + c.lastLogRows;
      EXPECT_EQ(sink.value(last, "lg_LogRows").integer, lastLogRows);
      EXPECT_EQ(DecodeLogText(sink.value(last, "lg_Log").text), WholeLog(log, lastLogRows));
    }
  }
}

// A sink whose log column keeps less (MySQL's "text") gets a long connection's last row cut
// with a note that says so, never a text the database would cut without a word.
TEST_F(SMTPLogAnalyzerTest, ALastRowLongerThanTheSinksLogColumnIsCutWithANote) {
  // A limit far below the 609 numbered lines of 300 recipients, so the last row must be cut.
  sink.maxLogText = 4000;
  const int recipients = 300;
  const std::string log = Log(DictionaryAttack(recipients));
  Run(log);
  ASSERT_EQ(sink.rows.size(), std::size_t(recipients));
  const std::string last = DecodeLogText(sink.value(recipients - 1, "lg_Log").text);
  EXPECT_LE(last.size(), sink.maxLogText);
  EXPECT_NE(last.find(" lines left out; the connection's log is too long to store whole\r\n"), std::string::npos);
  // The cut text still ends with the final recipient's lines, and lg_LogRows still counts every
  // line read.
  EXPECT_NE(last.find("RCPT TO:<user" + std::to_string(recipients - 1) + "@example.com>"), std::string::npos);
  EXPECT_EQ(sink.value(recipients - 1, "lg_LogRows").integer, 6 + 2 * recipients + 3);
}

// A dictionary attack of a thousand recipients keeps every invariant of the fuzz targets,
// among them the bound on what the rows store per byte read.
TEST_F(SMTPLogAnalyzerTest, ADictionaryAttackStoresWhatItsLinesCost) {
  // 1000 recipients make 2009 lines. AnalyzeAndCheck lists each broken invariant, so an empty list
  // means none was broken.
  fileName = dir.write("s20070131.log", Log(DictionaryAttack(1000)));
  EXPECT_EQ(fuzz::AnalyzeAndCheck(ltSMTP, fileName), std::vector<std::string>{});
}

// A text that every row of a connection carries is cut to what its column holds, once.
TEST_F(SMTPLogAnalyzerTest, TextsOfAConnectionsRowsAreCutToTheirColumns) {
  // Every row carries the helo, and it is longer than TRow::kMaxText, so each of the two rows must
  // show the same cut prefix.
  const std::string helo(5000, 'h');
  Run(Log({"00 Connected", "00 >>> 220 ready", "01 <<< EHLO " + helo, "02 <<< MAIL FROM:<a@b.example>",
           "02 >>> 250 OK", "03 <<< RCPT TO:<c@d.example>", "03 >>> 250 OK", "03 <<< RCPT TO:<e@d.example>",
           "03 >>> 250 OK", "04 DISCONNECTED"}));
  ASSERT_EQ(sink.rows.size(), 2u);
  for (std::size_t r = 0; r < 2; ++r) EXPECT_EQ(Show(sink.value(r, "lg_Helo")), helo.substr(0, TRow::kMaxText));
}

TEST_F(SMTPLogAnalyzerTest, TableSpec) {
  TSMTPLogAnalyzer analyzer(sink);
  const TTableSpec& spec = analyzer.TableSpec();
  EXPECT_EQ(analyzer.LogType(), ltSMTP);
  EXPECT_EQ(spec.table, "smtp");
  // WHERE 1=0 makes the query return the columns with no rows.
  EXPECT_EQ(
      spec.columnQuery,
      "SELECT lg_Server,lg_ThreadID,lg_FromIP,lg_Date,lg_Time,lg_MessageID,lg_Duration,lg_FromAccount,"
      "lg_FromDomain,lg_ToAccount,lg_ToDomain,lg_Helo,lg_ClientSession,lg_ATRN,lg_ATRN_res,lg_ETRN,lg_AUTH,"
      "lg_AV,lg_DNSBL,lg_DeletedByFilter,lg_Size,lg_TLS,lg_Tarpitting,lg_DomainSenderMustExist,"
      "lg_AccessNotAllowed,lg_Scan,lg_Relay,lg_UserUnknown,lg_Error,lg_Incomplete,lg_LogRows,lg_Log "
      "FROM smtp WHERE 1=0");
  EXPECT_EQ(
      spec.insertHead,
      "INSERT LOW_PRIORITY INTO smtp(lg_server,lg_ThreadID,lg_FromIP,lg_Date,lg_Time,lg_MessageID,"
      "lg_Duration,lg_FromAccount,lg_FromDomain,lg_ToAccount,lg_ToDomain,lg_Helo,lg_ClientSession,lg_ATRN,"
      "lg_ATRN_res,lg_ETRN,lg_AUTH,lg_AV,lg_DNSBL,lg_DeletedByFilter,lg_Size,lg_TLS,lg_Tarpitting,"
      "lg_DomainSenderMustExist,lg_AccessNotAllowed,lg_Scan,lg_Relay,lg_UserUnknown,lg_Error,"
      "lg_Incomplete,lg_LogRows,lg_Log)VALUES ");
  // 32 columns, from lg_Server to lg_Log, in the order they appear in insertHead.
  ASSERT_EQ(spec.columns.size(), 32u);
  EXPECT_EQ(spec.columns.front(), "lg_Server");
  EXPECT_EQ(spec.columns.back(), "lg_Log");
  EXPECT_TRUE(spec.batch.async);
  EXPECT_EQ(spec.batch.maxTextLength, 1000000u);
  EXPECT_EQ(spec.batch.maxRows, 0u);
}

}  // namespace
}  // namespace kvt
