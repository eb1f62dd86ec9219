#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>

namespace kvt {

// What a scanned token is; each kind is drawn with the attribute of the same name (unknown with
// "Symbol", end of line with none).
enum class TSynTokenKind { Comment, Identifier, Key, Number, Float, HexNumber, Character, String, Symbol, Unknown,
                           Space, EndOfLine };

// The words a highlighter knows. Words are compared ignoring ASCII case; the tables hold them in
// lower case, section words in upper case.
struct TSynScannerTables {
  std::set<std::string> keywords;                  // always keywords
  std::map<std::string, int> keywordOnlyInState;   // keywords only while the line state has this value
  std::map<std::string, int> stateAfterKeyword;    // a recognised keyword that moves the line state
  std::set<std::string> sectionWords;              // "[WORD]" is a keyword token, any other "[...]" an identifier
};

// The highlighters' scanner, without any editor: it is given one line of text (bytes, UTF-8 or a
// single-byte code page) and the state the previous line ended in, and cuts the line into tokens.
// Any thread; one instance per editor.
class TSynScanner {
 public:
  static constexpr int kUnknownState = 10;

  explicit TSynScanner(const TSynScannerTables& tables) : tables_(tables) {}

  // Starts scanning line at column 0 and reads the first token.
  void SetLine(std::string_view line, int lineNo);
  void Next();
  bool GetEol() const { return kind_ == TSynTokenKind::EndOfLine; }

  TSynTokenKind GetTokenKind() const { return kind_; }
  std::string_view GetToken() const { return line_.substr(tokenStart_, run_ - tokenStart_); }
  int GetTokenPos() const { return static_cast<int>(tokenStart_); }
  int LineNo() const { return lineNo_; }

  // The line state handed from line to line; kUnknownState at the start of the text.
  int GetRange() const { return range_; }
  void SetRange(int range) { range_ = range; }
  void ResetRange() { range_ = kUnknownState; }

  // Characters that make words for the editor (word selection): digits, ASCII letters, "_" and
  // the Latin-1 letters 192-214, 216-246, 248-255.
  static bool IsWordChar(unsigned char c);
  static const char* WordCharacters();

 private:
  char at(std::size_t pos) const { return pos < line_.size() ? line_[pos] : '\0'; }
  bool atEnd(std::size_t pos) const { return pos >= line_.size(); }
  void scanWord();
  void scanNumber();
  void scanString();
  void scanSection();
  void scanUnknown();

  const TSynScannerTables& tables_;
  std::string_view line_;
  int lineNo_ = 0;
  std::size_t tokenStart_ = 0;
  std::size_t run_ = 0;
  TSynTokenKind kind_ = TSynTokenKind::EndOfLine;
  TSynTokenKind previousKind_ = TSynTokenKind::EndOfLine;
  int range_ = kUnknownState;
};

// The configuration highlighter's tables (sections, keys and the fixed word list).
const TSynScannerTables& KVTIMPConfigTables();
// The SMTP log highlighter's tables (protocol words with their line states).
const TSynScannerTables& SMTPLogTables();

}  // namespace kvt
