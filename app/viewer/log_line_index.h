#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace kvt {

// Options of a search over a file.
struct TLogFindOptions {
  bool forward = true;
  bool matchCase = false;
  bool wholeWord = false;
};

// Where a search found its text: 0-based line and byte column; line -1 when nothing was found.
struct TLogFindResult {
  std::int64_t line = -1;
  int column = 0;
  bool found() const { return line >= 0; }
};

// A line index over a log file too large to load: the offset of every 256th line, built by a
// background thread, so any line is read from the file with a short forward scan and memory stays
// a few bytes per 256 lines. Line ends are LF, CR LF and a lone CR, as the importer counts them.
// Lines can be read before the index is complete (from the nearest indexed point). All public
// member functions may be called from any thread; the file itself is opened per call.
class TLogLineIndex {
 public:
  static constexpr std::int64_t kStride = 256;

  // Starts indexing at once; throws TError when the file cannot be opened.
  explicit TLogLineIndex(const QString& fileName);
  ~TLogLineIndex();
  TLogLineIndex(const TLogLineIndex&) = delete;
  TLogLineIndex& operator=(const TLogLineIndex&) = delete;

  const QString& FileName() const { return fileName_; }
  std::int64_t FileSize() const { return fileSize_; }
  // Lines indexed so far (all of them once Finished()); a last line without line end counts.
  std::int64_t LineCount() const { return lineCount_.load(); }
  bool Finished() const { return finished_.load(); }
  // Waits for the background thread (tests and benchmarks).
  void WaitFinished();

  // Up to count lines from first (0-based), without their line ends, each cut to its first
  // keepBytes bytes when keepBytes is not negative. Lines past the end of the file are not
  // returned.
  std::vector<QByteArray> Lines(std::int64_t first, int count, qsizetype keepBytes = -1) const;
  // The 0-based line that holds the byte offset.
  std::int64_t LineOfOffset(std::int64_t offset) const;
  // Byte offset where a line starts; -1 past the end of the file.
  std::int64_t OffsetOfLine(std::int64_t line) const;

  // Searches the file from (line, column) for text (bytes): forward from there, or backward for
  // a match that ends before it. Case folding is ASCII; whole words are bounded by characters
  // that are not letters, digits or "_".
  TLogFindResult Find(const QByteArray& text, std::int64_t line, int column, const TLogFindOptions& options) const;

 private:
  void build();
  // The nearest indexed line at or before line: (line, offset).
  std::pair<std::int64_t, std::int64_t> checkpointBefore(std::int64_t line) const;
  std::pair<std::int64_t, std::int64_t> checkpointBeforeOffset(std::int64_t offset) const;

  QString fileName_;
  std::int64_t fileSize_ = 0;
  mutable std::mutex lock_;
  std::vector<std::int64_t> checkpoints_;  // offset of line i * kStride
  std::atomic<std::int64_t> lineCount_{0};
  std::atomic<bool> finished_{false};
  std::atomic<bool> stop_{false};
  std::thread builder_;
};

}  // namespace kvt
