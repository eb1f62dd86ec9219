/*
 * Tests the syntax scanner against two sets of tables, comparing token kinds and texts, the line
 * state carried from one line to the next, and the set of word characters. Scan feeds each line to
 * one scanner after handing over the range the previous line left. It then renders the non-space
 * tokens as one flat string, so each case compares a single string. Lines are joined with " /" so
 * a multi-line case shows where each line's tokens end.
 */
#include "app/wizard/syn_scanner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kvt {
namespace {

// Gives each token kind the short label used in the expected strings; "?" is reached only for a
// value outside the listed enumerators.
const char* KindName(TSynTokenKind kind) {
  switch (kind) {
    case TSynTokenKind::Comment: return "Comment";
    case TSynTokenKind::Identifier: return "Ident";
    case TSynTokenKind::Key: return "Key";
    case TSynTokenKind::Number: return "Number";
    case TSynTokenKind::Float: return "Float";
    case TSynTokenKind::HexNumber: return "Hex";
    case TSynTokenKind::Character: return "Char";
    case TSynTokenKind::String: return "String";
    case TSynTokenKind::Symbol: return "Symbol";
    case TSynTokenKind::Unknown: return "Unknown";
    case TSynTokenKind::Space: return "Space";
    case TSynTokenKind::EndOfLine: return "Eol";
  }
  return "?";
}

// The tokens of each line, as "Kind:text" joined by " ", spaces left out; the line state is
// handed from line to line as the editor does.
std::string Scan(const TSynScannerTables& tables, const std::vector<std::string>& lines) {
  TSynScanner scanner(tables);
  std::string result;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Reading the range and setting it back before SetLine mirrors the editor's hand-off: the
    // state the previous line ended in becomes the start state of the next, which the SMTP cases
    // that span lines rely on.
    const int state = scanner.GetRange();
    scanner.SetRange(state);
    // The loop runs until GetEol, and Space tokens are skipped below, so line-end characters that
    // scan as Space never reach the output.
    for (scanner.SetLine(lines[i], int(i)); !scanner.GetEol(); scanner.Next()) {
      if (scanner.GetTokenKind() == TSynTokenKind::Space) continue;
      if (!result.empty()) result += ' ';
      result += KindName(scanner.GetTokenKind());
      result += ':';
      result += scanner.GetToken();
    }
    if (i + 1 < lines.size()) result += " /";
  }
  return result;
}

// One case: the input lines and the rendering Scan must return for them.
struct TScanCase {
  std::vector<std::string> lines;
  std::string tokens;
};

// Bracketed names are keys only when the tables know them: "[OTHER]" is not, while inner blanks
// and a missing closing bracket still give a key. A trailing CR LF is left out of the output. A
// ';' starts a comment at the line start or after a blank but is a plain symbol right after a
// word. Numbers split as shown: "2E-3x" gives Float "2E-3" then Ident "x", and "1..2" gives two
// numbers around "..".
TEST(SynScannerTest, ConfigurationLines) {
  const TScanCase cases[] = {
      {{"[GENERAL]"}, "Key:[GENERAL]"},
      {{"[ general ]"}, "Key:[ general ]"},
      {{"[OTHER]"}, "Ident:[OTHER]"},
      {{"[STATS"}, "Key:[STATS"},
      {{"[STATS\r\n"}, "Key:[STATS"},
      {{"x [SQLBEFOREDELETEAV] y"}, "Ident:x Key:[SQLBEFOREDELETEAV] Ident:y"},
      {{"DSN=x"}, "Key:DSN Symbol:= Ident:x"},
      {{"dsn2=1 dsn_x Dsn"}, "Ident:dsn2 Symbol:= Number:1 Ident:dsn_x Key:Dsn"},
      {{";LOGTYPES=SMTP"}, "Comment:;LOGTYPES=SMTP"},
      {{"PORT=25 ; the port"}, "Key:PORT Symbol:= Number:25 Comment:; the port"},
      {{"x;y"}, "Ident:x Symbol:; Ident:y"},
      {{"; comment\r\n"}, "Comment:; comment"},
      {{"PORT=25"}, "Key:PORT Symbol:= Number:25"},
      {{"HOST=127.0.0.1"}, "Key:HOST Symbol:= Float:127.0.0.1"},
      {{"1..2 3e+5 4+5 2E-3x"}, "Number:1 Symbol:.. Number:2 Float:3e+5 Number:4 Symbol:+ Number:5 Float:2E-3 Ident:x"},
      {{"'it''s' \"open' 'rest"}, "String:'it''s' String:\"open' String:'rest"},
      {{"$1aF #$41 #9"}, "Hex:$1aF Char:#$41 Char:#9"},
      {{":= <> <= (. .) .. @@ // {}"},
       "Symbol::= Symbol:<> Symbol:<= Symbol:(. Symbol:.) Symbol:.. Symbol:@@ Symbol:/ Symbol:/ Symbol:{ Symbol:}"},
      {{"a|b \xc3\xa9t\xe9"}, "Ident:a Unknown:| Ident:b Unknown:\xc3\xa9 Ident:t Unknown:\xe9"},
      {{"data EHLO helo Function mail"}, "Key:data Key:EHLO Key:helo Key:Function Ident:mail"},
  };
  for (const TScanCase& c : cases) {
    // The first line names the case in a failure message.
    SCOPED_TRACE(c.lines.front());
    EXPECT_EQ(Scan(KVTIMPConfigTables(), c.lines), c.tokens);
  }
}

// Scans one line directly, keeping Space tokens: a run of blank and tab is one Space token, and so
// is CR LF. Text after a line end is still scanned in the same SetLine call. The range left at the
// end is kUnknownState.
TEST(SynScannerTest, SpacesAndLineEnds) {
  TSynScanner scanner(KVTIMPConfigTables());
  scanner.SetLine("a \t b\r\nc\n", 0);
  std::vector<std::pair<std::string, std::string>> tokens;
  for (; !scanner.GetEol(); scanner.Next())
    tokens.emplace_back(KindName(scanner.GetTokenKind()), std::string(scanner.GetToken()));
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"Ident", "a"}, {"Space", " \t "}, {"Ident", "b"}, {"Space", "\r\n"}, {"Ident", "c"}, {"Space", "\n"}};
  EXPECT_EQ(tokens, expected);
  EXPECT_EQ(scanner.GetRange(), TSynScanner::kUnknownState);
}

// In the SMTP tables some words are keys only in context, even across a line end. FROM is a key
// after MAIL and TO after RCPT, and Read after Property. After "End", FROM is an identifier again.
// Here [12345] stays an identifier while [OPTIONS] and [group by] are keys, and "10:00" splits
// into two numbers around ':'.
TEST(SynScannerTest, SmtpLogLinesAndStates) {
  const TScanCase cases[] = {
      {{"MAIL FROM:<a@b.c>"}, "Key:MAIL Key:FROM Symbol:: Symbol:< Ident:a Symbol:@ Ident:b Symbol:. Ident:c Symbol:>"},
      {{"FROM x MAIL"}, "Ident:FROM Ident:x Key:MAIL"},
      {{"RCPT TO:<x>"}, "Key:RCPT Key:TO Symbol:: Symbol:< Ident:x Symbol:>"},
      {{"TO x"}, "Ident:TO Ident:x"},
      // The state crosses line ends.
      {{"xx MAIL", "FROM y"}, "Ident:xx Key:MAIL / Key:FROM Ident:y"},
      {{"rcpt", "to", "from"}, "Key:rcpt / Key:to / Key:from"},
      {{"RCPT TO:<x>", "FROM y", "End", "FROM z"},
       "Key:RCPT Key:TO Symbol:: Symbol:< Ident:x Symbol:> / Key:FROM Ident:y / Key:End / Ident:FROM Ident:z"},
      {{"Property Read", "read"}, "Key:Property Key:Read / Key:read"},
      {{"Read"}, "Ident:Read"},
      {{"Rejecting REJECTING rejecting"}, "Key:Rejecting Key:REJECTING Key:rejecting"},
      {{"10:00 x ; rest of line"}, "Number:10 Symbol:: Number:00 Ident:x Comment:; rest of line"},
      {{"[OPTIONS] [12345] [group by]"}, "Key:[OPTIONS] Ident:[12345] Key:[group by]"},
  };
  for (const TScanCase& c : cases) {
    SCOPED_TRACE(c.lines.front());
    EXPECT_EQ(Scan(SMTPLogTables(), c.lines), c.tokens);
  }
}

TEST(SynScannerTest, WordCharacters) {
  const std::string characters = TSynScanner::WordCharacters();
  for (unsigned char c : {'0', '9', 'A', 'Z', '_', 'a', 'z'}) EXPECT_TRUE(TSynScanner::IsWordChar(c)) << c;
  for (int c : {192, 214, 216, 246, 248, 255}) EXPECT_TRUE(TSynScanner::IsWordChar(static_cast<unsigned char>(c))) << c;
  for (int c : {int('-'), int(' '), int('.'), 215, 247, 191}) EXPECT_FALSE(TSynScanner::IsWordChar(static_cast<unsigned char>(c))) << c;
  // The count is 10 digits, 26 upper and 26 lower letters, and the underscore. The byte runs
  // 192–214 (23), 216–246 (31) and 248–255 (8) follow, so 215 and 247 are left out: 125 in all.
  EXPECT_EQ(characters.size(), 10u + 26u + 26u + 1u + 23u + 31u + 8u);
}

}  // namespace
}  // namespace kvt
