#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kvt {

// The numbered copies of a session's lines ("<line number right-aligned in 10> <line>").
// They are only ever used joined by CR LF (the stored log text), so they are kept that way.
//
// An SMTP connection stores a row per recipient, each with the connection's lines so far. While
// those are few a row's log is all of them. Past that a row's log is cut: the connection's opening,
// a note of how many lines were left out, and the row's own lines (from the line that ended the
// row before: the row's command, its reply, and the line that ended it). Only the connection's
// last row keeps all its lines (TLogAnalyzer holds a long connection's rows back until it knows
// which is the last), so a connection of many recipients costs what its lines cost, not their
// square.
class TLogRows {
 public:
  // A row's log is whole while the lines so far are at most this many and this long.
  static constexpr int kWholeLines = 100;
  static constexpr std::size_t kWholeBytes = 16 * 1024;
  // The opening every cut log starts with: the first lines, at most this many and this long,
  // ending early where the analyzer says the connection's messages begin.
  static constexpr int kOpeningLines = 10;
  static constexpr std::size_t kOpeningBytes = 2 * 1024;
  // How a cut log's note begins: where a line number stands in a numbered line.
  static constexpr std::string_view kNoteStart = "       ... ";

  // The lines one row stores: all lines before `end` (`count` of them), its own lines from
  // `ownStart` on (the `ownFirst`th line, 0-based).
  struct TRowLines {
    std::size_t end = 0;
    int count = 0;
    std::size_t ownStart = 0;
    int ownFirst = 0;
  };
  // What a cut log's note says about the lines left out.
  enum class TNote { InLastRow, TooLongToStore };

  // Without details the lines are only counted.
  void CountOnly() { countOnly_ = true; }
  void Add(std::int64_t lineNo, std::string_view line);
  int Count() const { return count_; }
  // All lines joined by CR LF, without a final CR LF.
  const std::string& Text() const { return text_; }
  std::vector<std::string> Lines() const;

  // The opening ends before the latest line (the SMTP analyzer: at the first recipient).
  void EndOpeningBeforeLatest();

  // The lines of a row stored now.
  TRowLines NextRow() const { return {text_.size(), count_, ownStart_, ownFirst_}; }
  // A row was stored now: the next row's own lines begin with the latest line, the one that
  // ended this row.
  void RowStored();
  // Whether a row's lines are more than a whole log keeps.
  static bool Long(const TRowLines& row) { return row.count > kWholeLines || row.end > kWholeBytes; }

  // Appends the row's log: all its lines.
  void AppendWhole(const TRowLines& row, std::string& out) const;
  // Appends the row's log cut: opening, note, own lines (all its lines when none would be left out).
  void AppendCut(const TRowLines& row, TNote note, std::string& out) const;
  // The lines a cut log's note says were left out (its number), or -1 for a line that is no note.
  static std::int64_t LinesLeftOut(std::string_view logLine);

 private:
  std::string text_;
  int count_ = 0;
  bool countOnly_ = false;
  std::size_t latestStart_ = 0;  // where the latest line begins
  // The opening: its lines end at openingEnd_ (without CR LF); it grows with each line that fits.
  std::size_t openingEnd_ = 0;
  int openingLines_ = 0;
  bool openingGrows_ = true;
  std::size_t ownStart_ = 0;
  int ownFirst_ = 0;
};

}  // namespace kvt
