/*
 * Keeps a session's numbered lines in one CR LF-joined string and tracks offsets into it: where
 * the latest line starts, where the opening ends and where the next row's own lines begin. Add
 * extends these as lines arrive. NextRow and RowStored snapshot and advance the row boundary.
 * AppendWhole and AppendCut copy slices of the text, and LinesLeftOut reads a cut note back.
 */
#include "core/log_rows.h"

#include <charconv>

namespace kvt {

namespace {
constexpr std::string_view kLeftOut = " lines left out; ";
}  // namespace

void TLogRows::Add(std::int64_t lineNo, std::string_view line) {
  if (countOnly_) {
    ++count_;
    return;
  }
  char digits[24];
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, lineNo);
  const std::size_t width = static_cast<std::size_t>(end - digits);
  if (count_ > 0) text_.append("\r\n");
  latestStart_ = text_.size();
  if (width < 10) text_.append(10 - width, ' ');
  text_.append(digits, width);
  text_.push_back(' ');
  text_.append(line);
  ++count_;
  // The opening stops at the first line that would pass 10 lines or 2 KiB and never resumes, so it
  // stays a prefix of the text.
  if (openingGrows_) {
    if (count_ <= kOpeningLines && text_.size() <= kOpeningBytes) {
      openingEnd_ = text_.size();
      openingLines_ = count_;
    } else {
      openingGrows_ = false;
    }
  }
}

std::vector<std::string> TLogRows::Lines() const {
  std::vector<std::string> lines;
  if (count_ == 0) return lines;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text_.find("\r\n", start);
    lines.emplace_back(text_.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 2;
  }
  return lines;
}

void TLogRows::EndOpeningBeforeLatest() {
  if (!openingGrows_) return;
  openingGrows_ = false;
  if (count_ > 0 && openingLines_ == count_) {
    openingLines_ = count_ - 1;
    // Subtracting 2 drops the CR LF before the latest line; with a single line the opening becomes
    // empty.
    openingEnd_ = count_ > 1 ? latestStart_ - 2 : 0;
  }
}

void TLogRows::RowStored() {
  ownStart_ = latestStart_;
  ownFirst_ = count_ > 0 ? count_ - 1 : 0;
}

void TLogRows::AppendWhole(const TRowLines& row, std::string& out) const { out.append(text_, 0, row.end); }

void TLogRows::AppendCut(const TRowLines& row, TNote note, std::string& out) const {
  // For example, with a 10-line opening and own lines starting at ownFirst 56, 46 lines are left
  // out.
  const int leftOut = row.ownFirst - openingLines_;
  if (leftOut <= 0) {
    AppendWhole(row, out);
    return;
  }
  out.append(text_, 0, openingEnd_);
  if (openingLines_ > 0) out.append("\r\n");
  out.append(kNoteStart);
  char digits[16];
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, leftOut);
  out.append(digits, end);
  out.append(kLeftOut);
  out.append(note == TNote::InLastRow ? "the connection's last row holds all its lines"
                                      : "the connection's log is too long to store whole");
  out.append("\r\n");
  out.append(text_, row.ownStart, row.end - row.ownStart);
}

std::int64_t TLogRows::LinesLeftOut(std::string_view logLine) {
  if (logLine.substr(0, kNoteStart.size()) != kNoteStart) return -1;
  logLine.remove_prefix(kNoteStart.size());
  std::int64_t lines = -1;
  const auto [end, ec] = std::from_chars(logLine.data(), logLine.data() + logLine.size(), lines);
  // Only a positive count followed by exactly " lines left out; " is accepted as a note.
  if (ec != std::errc() || lines <= 0) return -1;
  const std::string_view rest(end, std::size_t(logLine.data() + logLine.size() - end));
  return rest.substr(0, kLeftOut.size()) == kLeftOut ? lines : -1;
}

}  // namespace kvt
