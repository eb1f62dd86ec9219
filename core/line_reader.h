#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace kvt {

// Reads a log file line by line in blocks, so a file of any size needs a few megabytes.
// Line rules: a line ends at CR or LF; after it one CR and then one LF are skipped when present
// (CR LF, CR and LF each end one line; LF CR ends a line and starts an empty one). Every other
// byte below 0x20 inside a line (TAB, NUL, ...) reads as "?". Text after the last line break is a
// last line; a final line break adds no empty line. No character set conversion.
class TLogLineReader {
 public:
  // Opens the file; throws TError naming the file when it cannot be opened.
  explicit TLogLineReader(const std::string& fileName, std::size_t blockSize = 1 << 20);
  ~TLogLineReader();
  TLogLineReader(const TLogLineReader&) = delete;
  TLogLineReader& operator=(const TLogLineReader&) = delete;

  // The next line, valid until the next call; false at the end. Throws TError on a read error.
  bool Next(std::string_view& line);

  std::uint64_t BytesRead() const { return consumed_; }
  std::uint64_t FileSize() const { return fileSize_; }

 private:
  bool Fill();

  std::string fileName_;
  std::FILE* file_ = nullptr;
  std::vector<char> buffer_;
  std::size_t begin_ = 0;  // first unread byte in buffer_
  std::size_t end_ = 0;    // one past the last valid byte in buffer_
  bool eof_ = false;
  bool skipLF_ = false;  // the last line ended with a CR at the end of the block
  std::uint64_t consumed_ = 0;
  std::uint64_t fileSize_ = 0;
};

// Splits a whole text by the same rules (for small files and tests).
std::vector<std::string> SplitLogLines(std::string_view bytes);

// A whole file as lines, by the rules above.
class TBinaryStringList {
 public:
  void LoadFromFile(const std::string& fileName);
  void LoadFromBytes(std::string_view bytes) { lines_ = SplitLogLines(bytes); }
  std::size_t Count() const { return lines_.size(); }
  const std::string& operator[](std::size_t i) const { return lines_[i]; }
  const std::vector<std::string>& Lines() const { return lines_; }

 private:
  std::vector<std::string> lines_;
};

}  // namespace kvt
