/*
 * Cuts one line of bytes into highlighter tokens, one token per Next call, keeping only a start
 * and an end offset into the caller's text. SetLine resets the offsets and reads the first token.
 * Next chooses the token kind from its first byte and hands words, numbers, strings, section
 * headers and high bytes to the scan helpers, each of which advances run_. Word lookups may read
 * and change range_, which SetLine leaves alone so that the caller can carry it from line to line.
 */
#include "app/wizard/syn_scanner.h"

#include <algorithm>

namespace kvt {

namespace {

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }
bool IsQuote(char c) { return c == '"' || c == '\''; }
// Codes 1 to 32 but CR and LF: the characters a space token runs over.
bool IsBlank(char c) {
  // The comparison is unsigned, so bytes 128-255 count as codes above 32 and are never blanks.
  const auto code = static_cast<unsigned char>(c);
  return code >= 1 && code <= 32 && c != '\r' && c != '\n';
}

std::string Lower(std::string_view text) {
  std::string result(text);
  std::transform(result.begin(), result.end(), result.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
  return result;
}

// Strips bytes 0-32 from both ends, then upper-cases ASCII only: an inner of " general " becomes
// "GENERAL".
std::string TrimmedUpper(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= 32) text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= 32) text.remove_suffix(1);
  std::string result(text);
  std::transform(result.begin(), result.end(), result.begin(),
                 [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; });
  return result;
}

}  // namespace

bool TSynScanner::IsWordChar(unsigned char c) {
  return IsDigit(char(c)) || IsAsciiLetter(char(c)) || c == '_' || (c >= 192 && c <= 214) ||
         (c >= 216 && c <= 246) || c >= 248;
}

const char* TSynScanner::WordCharacters() {
  // Built once on first call as a function-local static, so the returned pointer stays valid for
  // the rest of the program. The loop starts at 1 because a 0 byte would end the C string.
  static const std::string characters = [] {
    std::string text;
    for (int c = 1; c < 256; ++c)
      if (IsWordChar(static_cast<unsigned char>(c))) text += static_cast<char>(c);
    return text;
  }();
  return characters.c_str();
}

void TSynScanner::SetLine(std::string_view line, int lineNo) {
  line_ = line;
  lineNo_ = lineNo;
  run_ = 0;
  kind_ = TSynTokenKind::EndOfLine;
  previousKind_ = TSynTokenKind::EndOfLine;
  // Next already scans the first word here, and that scan may consult or move range_, so the
  // caller must set the line state before this call.
  Next();
}

void TSynScanner::Next() {
  previousKind_ = run_ == 0 ? TSynTokenKind::EndOfLine : kind_;
  tokenStart_ = run_;
  if (atEnd(run_)) {
    kind_ = TSynTokenKind::EndOfLine;
    return;
  }
  const char c = line_[run_];
  const auto code = static_cast<unsigned char>(c);
  if (c == '\n') {
    kind_ = TSynTokenKind::Space;
    ++run_;
  } else if (c == '\r') {
    kind_ = TSynTokenKind::Space;
    ++run_;
    if (at(run_) == '\n') ++run_;
  } else if (IsBlank(c) || c == '\0') {
    kind_ = TSynTokenKind::Space;
    ++run_;
    while (!atEnd(run_) && IsBlank(line_[run_])) ++run_;
  } else if (IsAsciiLetter(c) || c == '_') {
    scanWord();
  } else if (IsDigit(c)) {
    scanNumber();
  } else if (c == '$') {
    kind_ = TSynTokenKind::HexNumber;
    ++run_;
    while (!atEnd(run_) && IsHexDigit(line_[run_])) ++run_;
  } else if (c == '#') {
    kind_ = TSynTokenKind::Character;
    ++run_;
    while (!atEnd(run_) && (line_[run_] == '$' || IsHexDigit(line_[run_]))) ++run_;
  } else if (IsQuote(c)) {
    scanString();
  } else if (c == ';') {
    // ';' opens a comment only at column 0 or right after whitespace. "a;b" gives an identifier
    // followed by a Symbol, while "a ;b" gives a Comment running to the line break.
    if (tokenStart_ == 0 || previousKind_ == TSynTokenKind::Space) {
      kind_ = TSynTokenKind::Comment;
      while (!atEnd(run_) && line_[run_] != '\r' && line_[run_] != '\n') ++run_;
    } else {
      kind_ = TSynTokenKind::Symbol;
      ++run_;
    }
  } else if (c == '[') {
    scanSection();
  } else if (c == '|' || code >= 127) {
    scanUnknown();
  } else {
    kind_ = TSynTokenKind::Symbol;
    ++run_;
    const char next = at(run_);
    // Pairs such as ":=", "<>", "..", "(." and "@@" become one two-byte Symbol; any other symbol
    // byte stands alone.
    const bool joined = ((c == ':' || c == '>') && next == '=') || (c == '<' && (next == '=' || next == '>')) ||
                        (c == '.' && (next == ')' || next == '.')) || (c == '(' && next == '.') ||
                        (c == '@' && next == '@');
    if (joined) ++run_;
  }
}

void TSynScanner::scanWord() {
  bool lettersOnly = true;
  while (!atEnd(run_)) {
    const char c = line_[run_];
    if (IsAsciiLetter(c)) {
    } else if (IsDigit(c) || c == '_') {
      lettersOnly = false;
    } else {
      break;
    }
    ++run_;
  }
  kind_ = TSynTokenKind::Identifier;
  if (!lettersOnly) return;
  const std::string word = Lower(GetToken());
  bool keyword = tables_.keywords.count(word) > 0;
  if (!keyword) {
    const auto conditional = tables_.keywordOnlyInState.find(word);
    // A conditional keyword counts only when range_ equals its listed state at this moment. In the
    // SMTP tables "to" is a keyword only while the state is 1.
    keyword = conditional != tables_.keywordOnlyInState.end() && conditional->second == range_;
  }
  if (!keyword) return;
  kind_ = TSynTokenKind::Key;
  const auto move = tables_.stateAfterKeyword.find(word);
  // A keyword listed here moves range_ at once, so later words on the same line see the new state,
  // and so does the next line through the caller.
  if (move != tables_.stateAfterKeyword.end()) range_ = move->second;
}

void TSynScanner::scanNumber() {
  // A '.' or 'e'/'E' turns the token into a Float, and a sign is taken only right after the
  // exponent letter. "1.5e-3" is one Float, while "3-4" stops before the '-'.
  kind_ = TSynTokenKind::Number;
  ++run_;
  while (!atEnd(run_)) {
    const char c = line_[run_];
    if (IsDigit(c)) {
      ++run_;
    } else if (c == '.') {
      if (at(run_ + 1) == '.') break;  // a range "1..2": the number ends before it
      kind_ = TSynTokenKind::Float;
      ++run_;
    } else if (c == 'e' || c == 'E') {
      kind_ = TSynTokenKind::Float;
      ++run_;
    } else if ((c == '+' || c == '-') && kind_ == TSynTokenKind::Float &&
               (line_[run_ - 1] == 'e' || line_[run_ - 1] == 'E')) {
      ++run_;
    } else {
      break;
    }
  }
}

void TSynScanner::scanString() {
  kind_ = TSynTokenKind::String;
  ++run_;
  while (!atEnd(run_)) {
    const char c = line_[run_];
    if (c == '\r' || c == '\n') return;  // not closed on its line
    if (IsQuote(c)) {
      if (IsQuote(at(run_ + 1))) {
        run_ += 2;  // two quotes stand for one
        continue;
      }
      ++run_;
      return;
    }
    ++run_;
  }
}

void TSynScanner::scanSection() {
  ++run_;
  while (!atEnd(run_) && line_[run_] != ']' && line_[run_] != '\r' && line_[run_] != '\n') ++run_;
  // This is the text between '[' and ']' or the line end. "[Stats]" gives "Stats", which is looked
  // up as "STATS".
  std::string_view inner = line_.substr(tokenStart_ + 1, run_ - tokenStart_ - 1);
  if (at(run_) == ']') ++run_;
  kind_ = tables_.sectionWords.count(TrimmedUpper(inner)) ? TSynTokenKind::Key : TSynTokenKind::Identifier;
}

void TSynScanner::scanUnknown() {
  kind_ = TSynTokenKind::Unknown;
  const auto lead = static_cast<unsigned char>(line_[run_]);
  ++run_;
  // A UTF-8 sequence is one character, as a double-byte character is in a code page.
  if (lead >= 0xC2 && lead <= 0xF4) {
    // A lead byte 0xE2 takes up to two continuation bytes (each matching 10xxxxxx), so a
    // three-byte character becomes one token. A '|' or a lead outside 0xC2-0xF4 stays a single
    // byte.
    const int continuation = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
    for (int i = 0; i < continuation && !atEnd(run_) && (static_cast<unsigned char>(line_[run_]) & 0xC0) == 0x80; ++i)
      ++run_;
  }
}

}  // namespace kvt
