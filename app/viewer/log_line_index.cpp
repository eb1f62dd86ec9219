/*
 * Indexes the lines of a text file on a background thread and answers line, offset, text and
 * search queries from that index. The thread counts line ends in 4 MiB blocks, with LF, CRLF and a
 * lone CR each one line end, and publishes under lock_ the start of every kStride-th line, so
 * checkpoints_[k] is the offset of line k × kStride. Each query takes the nearest published
 * checkpoint at or before its target and reads forward with TLineSplitter, so it works while the
 * index is still growing. Find() scans windows of the file with memmem or a case-folding Horspool
 * search and maps the hit back to a line and byte column.
 */
#include "app/viewer/log_line_index.h"

#include <QFile>
#include <algorithm>
#include <array>
#include <cstring>

#include "core/kvt_error.h"

namespace kvt {

namespace {

// 4 × 2^20 = 4,194,304 bytes per indexing read and per search window.
constexpr qint64 kReadBlock = 4 << 20;

// Any byte other than an ASCII letter, digit or underscore counts as a word boundary, including
// every byte of a UTF-8 encoded non-ASCII letter.
bool IsWordByte(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

unsigned char Folded(unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c; }

// Finds a needle ignoring ASCII case without copying the text: Boyer-Moore-Horspool over folded
// bytes, so most bytes of the text are skipped rather than compared.
class TFoldedSearcher {
 public:
  explicit TFoldedSearcher(const QByteArray& needle) {
    for (char c : needle) needle_.push_back(Folded(static_cast<unsigned char>(c)));
    // needle_ must not be empty, or last wraps around; Find() returns before building a searcher
    // for an empty needle.
    const std::size_t last = needle_.size() - 1;
    std::array<std::size_t, 256> foldedSkip;
    foldedSkip.fill(needle_.size());
    // Each folded needle byte but the last skips by its distance from the end, and any other byte
    // skips by the whole length: for "abc", a skips 2, b skips 1 and anything else 3.
    for (std::size_t i = 0; i < last; ++i) foldedSkip[needle_[i]] = last - i;
    // Indexed by raw byte but filled from the folded one, so 'B' and 'b' skip alike.
    for (int c = 0; c < 256; ++c) skip_[std::size_t(c)] = foldedSkip[Folded(static_cast<unsigned char>(c))];
  }
  const char* find(const char* begin, const char* end) const {
    const std::size_t size = needle_.size();
    const std::size_t last = size - 1;
    const auto* text = reinterpret_cast<const unsigned char*>(begin);
    const auto* stop = reinterpret_cast<const unsigned char*>(end);
    while (std::size_t(stop - text) >= size) {
      const unsigned char tail = text[last];
      if (Folded(tail) == needle_[last]) {
        std::size_t i = 0;
        while (i < last && Folded(text[i]) == needle_[i]) ++i;
        if (i == last) return reinterpret_cast<const char*>(text);
      }
      // The shift is chosen by the window's last byte: searching "abc" in "xxABC", 'A' at index 2
      // shifts by 2, and the window at index 2 then matches.
      text += skip_[tail];
    }
    return nullptr;
  }

 private:
  std::vector<unsigned char> needle_;
  std::array<std::size_t, 256> skip_{};
};

// Reads a file's lines one by one from an offset, with the index's line-end rules.
class TLineSplitter {
 public:
  // A failed open or seek sets offset_ to -1, so next() reports the end at once.
  TLineSplitter(const QString& fileName, std::int64_t offset) : file_(fileName), offset_(offset) {
    if (!file_.open(QIODevice::ReadOnly) || !file_.seek(offset)) offset_ = -1;
  }

  // The next line without its end, of which at most keep bytes are kept (all when negative);
  // false at the end of the file.
  bool next(QByteArray& line, std::int64_t& lineStart, qsizetype keep = -1) {
    if (offset_ < 0) return false;
    line.clear();
    lineStart = offset_;
    for (;;) {
      if (pos_ >= buffer_.size()) {
        buffer_ = file_.read(kLineBlock);
        pos_ = 0;
        if (buffer_.isEmpty()) {
          // Nothing was read in this call, so this is the end of the file; a final line end is
          // therefore not followed by an empty line, as in the count build() keeps.
          if (line.isEmpty() && offset_ == lineStart) return false;
          return true;  // a last line without line end
        }
      }
      const char* begin = buffer_.constData() + pos_;
      const char* end = buffer_.constData() + buffer_.size();
      const char* stop = begin;
      while (stop < end && *stop != '\n' && *stop != '\r') ++stop;
      // Bytes beyond keep are dropped but still passed over, so offset_ always reaches the real
      // line end.
      const qsizetype room = keep < 0 ? stop - begin : std::max<qsizetype>(0, keep - line.size());
      line.append(begin, std::min<qsizetype>(stop - begin, room));
      offset_ += stop - begin;
      pos_ += int(stop - begin);
      if (stop == end) continue;
      ++offset_;
      ++pos_;
      // A CR at the end of the buffer needs the next block to tell CRLF from a lone CR; the LF of
      // a CRLF is consumed with it.
      if (*stop == '\r') {
        if (pos_ >= buffer_.size()) {
          buffer_ = file_.read(kLineBlock);
          pos_ = 0;
        }
        if (pos_ < buffer_.size() && buffer_[pos_] == '\n') {
          ++offset_;
          ++pos_;
        }
      }
      return true;
    }
  }
  std::int64_t offset() const { return offset_; }

 private:
  static constexpr qint64 kLineBlock = 64 << 10;
  QFile file_;
  std::int64_t offset_;
  QByteArray buffer_;
  int pos_ = 0;
};

}  // namespace

// fileSize_ is fixed here; checkpoint 0 is pushed before the thread starts, so the checkpoint
// lookups always find an entry.
TLogLineIndex::TLogLineIndex(const QString& fileName) : fileName_(fileName) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly))
    throw TError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file.errorString()).toStdString());
  fileSize_ = file.size();
  checkpoints_.push_back(0);
  builder_ = std::thread([this] { build(); });
}

TLogLineIndex::~TLogLineIndex() {
  // build() tests stop_ before each block, so destruction waits for at most one block's read.
  stop_ = true;
  if (builder_.joinable()) builder_.join();
}

void TLogLineIndex::WaitFinished() {
  if (builder_.joinable()) builder_.join();
}

// Background thread: counts line ends block by block and keeps every kStride-th line start.
void TLogLineIndex::build() {
  QFile file(fileName_);
  if (!file.open(QIODevice::ReadOnly)) {
    finished_ = true;
    return;
  }
  std::vector<char> buffer(static_cast<std::size_t>(kReadBlock));
  std::int64_t base = 0;
  std::int64_t lines = 0;
  std::int64_t lastLineStart = 0;
  bool pendingCR = false;
  std::vector<std::int64_t> found;
  auto lineEnd = [&](std::int64_t position) {
    ++lines;
    lastLineStart = position + 1;
    // After line end n the next line, number n counting from 0, starts at position + 1; when n is
    // a multiple of kStride that start becomes the next checkpoint.
    if (lines % kStride == 0) found.push_back(lastLineStart);
  };
  while (!stop_) {
    const qint64 read = file.read(buffer.data(), kReadBlock);
    if (read <= 0) break;
    const char* data = buffer.data();
    const char* end = data + read;
    if (pendingCR) {
      pendingCR = false;
      // A CR that ended the previous block is a lone line end unless this block starts with LF;
      // base is this block's start, so base - 1 is the CR.
      if (data[0] != '\n') lineEnd(base - 1);
    }
    const char* cur = data;
    while (cur < end) {
      const char* lf = static_cast<const char*>(std::memchr(cur, '\n', std::size_t(end - cur)));
      const char* segmentEnd = lf ? lf : end;
      for (const char* cr = cur; cr < segmentEnd;) {
        cr = static_cast<const char*>(std::memchr(cr, '\r', std::size_t(segmentEnd - cr)));
        if (cr == nullptr) break;
        // A CR followed by more bytes before the segment's end is a lone CR; a CR just before the
        // LF belongs to a CRLF, counted at the LF.
        if (cr + 1 < segmentEnd)
          lineEnd(base + (cr - data));  // a lone CR
        else if (lf == nullptr)
          pendingCR = true;  // the next block decides
        ++cr;
      }
      if (lf == nullptr) break;
      lineEnd(base + (lf - data));
      cur = lf + 1;
    }
    base += read;
    {
      std::lock_guard<std::mutex> guard(lock_);
      checkpoints_.insert(checkpoints_.end(), found.begin(), found.end());
    }
    found.clear();
    lineCount_ = lines;
  }
  if (pendingCR) lineEnd(base - 1);
  {
    std::lock_guard<std::mutex> guard(lock_);
    checkpoints_.insert(checkpoints_.end(), found.begin(), found.end());
  }
  // A last line without a line end still counts: "a\nb" gives 2, "a\nb\n" gives 2 and an empty
  // file 0.
  lineCount_ = lines + (lastLineStart < base ? 1 : 0);
  finished_ = true;
}

std::pair<std::int64_t, std::int64_t> TLogLineIndex::checkpointBefore(std::int64_t line) const {
  std::lock_guard<std::mutex> guard(lock_);
  const std::int64_t index =
      std::min<std::int64_t>(std::max<std::int64_t>(line, 0) / kStride, std::int64_t(checkpoints_.size()) - 1);
  return {index * kStride, checkpoints_[std::size_t(index)]};
}

std::pair<std::int64_t, std::int64_t> TLogLineIndex::checkpointBeforeOffset(std::int64_t offset) const {
  std::lock_guard<std::mutex> guard(lock_);
  auto after = std::upper_bound(checkpoints_.begin(), checkpoints_.end(), offset);
  const std::int64_t index = std::max<std::int64_t>(0, (after - checkpoints_.begin()) - 1);
  return {index * kStride, checkpoints_[std::size_t(index)]};
}

std::vector<QByteArray> TLogLineIndex::Lines(std::int64_t first, int count, qsizetype keepBytes) const {
  std::vector<QByteArray> lines;
  if (first < 0 || count <= 0) return lines;
  auto [line, offset] = checkpointBefore(first);
  TLineSplitter splitter(fileName_, offset);
  QByteArray text;
  std::int64_t start = 0;
  // Lines before first are read and discarded; the loop stops after count lines or at the end of
  // the file, so fewer may come back.
  while (int(lines.size()) < count && splitter.next(text, start, keepBytes)) {
    if (line >= first) lines.push_back(text);
    ++line;
  }
  return lines;
}

std::int64_t TLogLineIndex::OffsetOfLine(std::int64_t wanted) const {
  if (wanted < 0) return -1;
  auto [line, offset] = checkpointBefore(wanted);
  if (line == wanted) return offset < fileSize_ || wanted == 0 ? offset : -1;
  TLineSplitter splitter(fileName_, offset);
  QByteArray text;
  std::int64_t start = 0;
  while (splitter.next(text, start)) {
    if (line == wanted) return start;
    ++line;
  }
  return -1;
}

std::int64_t TLogLineIndex::LineOfOffset(std::int64_t wanted) const {
  auto [line, offset] = checkpointBeforeOffset(wanted);
  TLineSplitter splitter(fileName_, offset);
  QByteArray text;
  std::int64_t start = 0;
  while (splitter.next(text, start)) {
    // The first line whose end, line end included, lies beyond the offset, so an offset on a
    // line's CR or LF belongs to that line.
    if (splitter.offset() > wanted) return line;
    ++line;
  }
  // An offset at or past the end of the file gives the last line.
  return std::max<std::int64_t>(0, line - 1);
}

TLogFindResult TLogLineIndex::Find(const QByteArray& text, std::int64_t line, int column,
                                   const TLogFindOptions& options) const {
  TLogFindResult result;
  const std::int64_t needleSize = text.size();
  if (needleSize == 0) return result;
  // A line past the end starts the search at the end of the file; column is added as bytes and
  // clamped to the file size.
  std::int64_t origin = OffsetOfLine(line);
  if (origin < 0) origin = fileSize_;
  origin = std::min<std::int64_t>(origin + column, fileSize_);
  const QByteArray& needle = text;
  const TFoldedSearcher folded(text);

  QFile file(fileName_);
  if (!file.open(QIODevice::ReadOnly)) return result;
  // Room for the longest window, kReadBlock + needleSize - 1 bytes, plus the byte on either side.
  std::vector<char> buffer(std::size_t(kReadBlock + needleSize + 2));
  // Reads [from, to) plus one byte either side when there is one; the match's offset or -1.
  auto searchWindow = [&](std::int64_t from, std::int64_t to, bool last) -> std::int64_t {
    const std::int64_t readFrom = std::max<std::int64_t>(0, from - 1);
    const std::int64_t readTo = std::min<std::int64_t>(fileSize_, to + 1);
    if (!file.seek(readFrom)) return -1;
    const qint64 got = file.read(buffer.data(), readTo - readFrom);
    if (got <= 0) return -1;
    const char* data = buffer.data();
    // The extra byte before and after the window lets the whole-word test look past its edges; a
    // match itself must lie wholly inside [from, to).
    const std::int64_t windowStart = from - readFrom;
    const std::int64_t windowEnd = std::min<std::int64_t>(to - readFrom, got);
    std::int64_t best = -1;
    const char* cursor = data + windowStart;
    for (;;) {
      const auto remaining = std::size_t(data + windowEnd - cursor);
      if (std::int64_t(remaining) < needleSize) break;
      const char* hit = options.matchCase ? static_cast<const char*>(memmem(cursor, remaining, needle.constData(),
                                                                             std::size_t(needleSize)))
                                          : folded.find(cursor, cursor + remaining);
      if (hit == nullptr) break;
      const std::int64_t at = hit - data;
      bool ok = true;
      if (options.wholeWord) {
        const bool wordBefore = at > 0 && IsWordByte(data[at - 1]);
        const bool wordAfter = at + needleSize < got && IsWordByte(data[at + needleSize]);
        ok = !wordBefore && !wordAfter;
      }
      if (ok) {
        // Forward searches take the first match; backward ones go on and return the last match in
        // the window.
        best = readFrom + at;
        if (!last) break;
      }
      // One byte on, so overlapping matches are not skipped after a rejected or earlier match.
      cursor = hit + 1;
    }
    return best;
  };

  std::int64_t hit = -1;
  if (options.forward) {
    for (std::int64_t from = origin; from < fileSize_ && hit < 0; from += kReadBlock) {
      // Windows start kReadBlock apart and reach needleSize - 1 bytes further, so a match crossing
      // into the next block is still found whole.
      const std::int64_t to = std::min<std::int64_t>(fileSize_, from + kReadBlock + needleSize - 1);
      hit = searchWindow(from, to, false);
    }
  } else {
    for (std::int64_t to = origin; to > 0 && hit < 0; to -= kReadBlock) {
      // Backward windows run from origin toward the file start, so a match counts only if it ends
      // by origin, and the nearest window holding one decides.
      const std::int64_t from = std::max<std::int64_t>(0, to - kReadBlock);
      hit = searchWindow(from, std::min<std::int64_t>(fileSize_, to), true);
      if (to - kReadBlock <= 0) break;
      // The next window overlaps this one by the needle, so no match across the cut is lost.
      to += needleSize - 1;
    }
  }
  if (hit < 0) return result;
  result.line = LineOfOffset(hit);
  // The column is in bytes from the start of the line.
  result.column = int(hit - OffsetOfLine(result.line));
  return result;
}

}  // namespace kvt
