// Invariants of a fuzz target (parser_fuzzer.cpp) and of the regression test: the highlighters' scanner (the wizard's configuration editor and the log
// viewer's SMTP highlighting), which is given every line an editor shows.
// For both tables, each line of the input (split at LF, the line state handed on as the editors
// do) is cut into tokens that cover it exactly: the first starts at 0, each starts where the one
// before ended, none is empty, and the last ends at the end of the line. Each token's kind fits its
// text: spaces are blanks, a word is whole and a key exactly when the tables know it (a section
// "[WORD]" when its word is a section word), numbers are digits, strings start with a quote, a
// comment starts with ";" and runs to the line end, and so on.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/wizard/syn_scanner.h"
#include "fuzz/parser_checks.h"
#include "fuzz/parser_invariants.h"

namespace {

using kvt::fuzz::Fail;

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsWordPart(char c) { return IsLetter(c) || IsDigit(c) || c == '_'; }
bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }
bool IsSpaceByte(char c) { return static_cast<unsigned char>(c) <= 32; }

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return lower;
}

std::string SectionWord(std::string_view token) {
  std::string_view inner = token.substr(1);
  if (!inner.empty() && inner.back() == ']') inner.remove_suffix(1);
  while (!inner.empty() && IsSpaceByte(inner.front())) inner.remove_prefix(1);
  while (!inner.empty() && IsSpaceByte(inner.back())) inner.remove_suffix(1);
  std::string upper(inner);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return upper;
}

template <typename TPredicate>
bool All(std::string_view text, TPredicate predicate) {
  for (const char c : text)
    if (!predicate(c)) return false;
  return true;
}

// What is wrong with the kind of a token, "" when it fits: next is the byte after it (0 at the
// end of the line), state the line state before it.
std::string KindFault(const kvt::TSynScannerTables& tables, kvt::TSynTokenKind kind, std::string_view token,
                      char next, int state) {
  using Kind = kvt::TSynTokenKind;
  const char first = token.front();
  const bool wordStart = IsLetter(first) || first == '_';
  if (wordStart && IsWordPart(next)) return "a word cut before its end";
  if (wordStart && kind != Kind::Identifier && kind != Kind::Key) return "a word that is no identifier";
  if (wordStart && All(token, IsLetter)) {
    const std::string word = Lower(token);
    const auto onlyIn = tables.keywordOnlyInState.find(word);
    const bool key = tables.keywords.count(word) > 0 || (onlyIn != tables.keywordOnlyInState.end() && onlyIn->second == state);
    if (key != (kind == Kind::Key)) return key ? "a keyword not marked as one" : "a key the tables do not know";
  } else if (wordStart && kind == Kind::Key) {
    return "a key with digits or \"_\"";
  }
  switch (kind) {
    case Kind::Space:
      return All(token, IsSpaceByte) ? "" : "a space of other bytes";
    case Kind::Number:
      return IsDigit(first) && All(token, IsDigit) && !IsDigit(next) ? "" : "a number of other bytes";
    case Kind::Float:
      return IsDigit(first) && All(token, [](char c) { return IsDigit(c) || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-'; })
                 ? ""
                 : "a float of other bytes";
    case Kind::HexNumber:
      return first == '$' && All(token.substr(1), IsHexDigit) && !IsHexDigit(next) ? "" : "a hex number of other bytes";
    case Kind::Character:
      return first == '#' ? "" : "a character that does not start with \"#\"";
    case Kind::String:
      return first == '"' || first == '\'' ? "" : "a string that does not start with a quote";
    case Kind::Comment:
      return first == ';' && (next == '\0' || next == '\r' || next == '\n') ? ""
                                                                         : "a comment that does not run from \";\" to the line end";
    case Kind::Unknown:
      return first == '|' || static_cast<unsigned char>(first) >= 127 ? "" : "an unknown token of a known byte";
    case Kind::Key:
      if (first == '[' && tables.sectionWords.count(SectionWord(token)) == 0) return "a section the tables do not know";
      return first == '[' || wordStart ? "" : "a key that is neither a word nor a section";
    case Kind::Identifier:
      if (first == '[' && tables.sectionWords.count(SectionWord(token)) > 0) return "a known section not marked as a key";
      return first == '[' || wordStart ? "" : "an identifier that is neither a word nor a section";
    case Kind::Symbol:
      return !wordStart && !IsDigit(first) && !IsSpaceByte(first) && first != '"' && first != '\'' && token.size() <= 2
                 ? ""
                 : "a symbol of other bytes";
    case Kind::EndOfLine:
      return "an end of line inside the line";
  }
  return "an unknown kind";
}

void CheckLines(const kvt::TSynScannerTables& tables, std::string_view text, const char* which) {
  kvt::TSynScanner scanner(tables);
  scanner.ResetRange();
  int lineNo = 0;
  while (true) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    int state = scanner.GetRange();  // SetLine reads the first token already
    scanner.SetLine(line, lineNo);
    std::size_t covered = 0;
    while (!scanner.GetEol()) {
      const std::string_view token = scanner.GetToken();
      if (std::size_t(scanner.GetTokenPos()) != covered || token.empty() || covered + token.size() > line.size())
        Fail(std::string(which) + ": line " + std::to_string(lineNo) + " (" + std::string(line) + "): token at " +
             std::to_string(scanner.GetTokenPos()) + " of " + std::to_string(token.size()) + " bytes after " +
             std::to_string(covered) + " covered");
      covered += token.size();
      const char next = covered < line.size() ? line[covered] : '\0';
      const std::string fault = KindFault(tables, scanner.GetTokenKind(), token, next, state);
      if (!fault.empty())
        Fail(std::string(which) + ": line " + std::to_string(lineNo) + " (" + std::string(line) + "): \"" +
             std::string(token) + "\" at " + std::to_string(scanner.GetTokenPos()) + " is " + fault);
      state = scanner.GetRange();
      scanner.Next();
    }
    if (covered != line.size())
      Fail(std::string(which) + ": line " + std::to_string(lineNo) + " (" + std::string(line) + "): " +
           std::to_string(covered) + " of " + std::to_string(line.size()) + " bytes in tokens");
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
    ++lineNo;
  }
}

}  // namespace

namespace kvt::fuzz {

void CheckSynScanner(std::string_view bytes) {
  CheckLines(kvt::KVTIMPConfigTables(), bytes, "configuration");
  CheckLines(kvt::SMTPLogTables(), bytes, "SMTP log");
}

}  // namespace kvt::fuzz
