#include "core/line_reader.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/kvt_error.h"

namespace kvt {

namespace {

bool IsControl(char c) { return static_cast<unsigned char>(c) < 0x20; }

// The first byte below 0x20 in [p, end), or end. Line ends and the bytes that read as "?" are all
// control bytes, and ordinary log text has none, so the search runs 16 bytes at a time.
char* FindControl(char* p, char* end) {
#if defined(__SSE2__)
  const __m128i limit = _mm_set1_epi8(0x1F);
  while (end - p >= 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // max(byte, 0x1F) == 0x1F exactly for the bytes 0x00..0x1F (unsigned comparison).
    const int mask = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(block, limit), limit));
    if (mask != 0) return p + __builtin_ctz(static_cast<unsigned>(mask));
    p += 16;
  }
#endif
  while (p < end && !IsControl(*p)) ++p;
  return p;
}

std::string SystemMessage(int error) { return std::generic_category().message(error); }

}  // namespace

TLogLineReader::TLogLineReader(const std::string& fileName, std::size_t blockSize)
    : fileName_(fileName), buffer_(blockSize > 0 ? blockSize : 1) {
  file_ = std::fopen(fileName.c_str(), "rb");
  if (file_ == nullptr) throw TError("Cannot open file \"" + fileName + "\". " + SystemMessage(errno));
  // The reader keeps its own block buffer; stdio's would only add a copy.
  std::setvbuf(file_, nullptr, _IONBF, 0);
  struct stat info {};
  if (fstat(fileno(file_), &info) == 0) fileSize_ = static_cast<std::uint64_t>(info.st_size);
}

TLogLineReader::~TLogLineReader() {
  if (file_ != nullptr) std::fclose(file_);
}

bool TLogLineReader::Fill() {
  if (begin_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  // A line longer than the buffer: make room for more of it.
  if (end_ == buffer_.size()) buffer_.resize(buffer_.size() * 2);
  const std::size_t n = std::fread(buffer_.data() + end_, 1, buffer_.size() - end_, file_);
  if (n == 0) {
    if (std::ferror(file_)) throw TError("Cannot read file \"" + fileName_ + "\". " + SystemMessage(errno));
    eof_ = true;
  }
  end_ += n;
  return n > 0;
}

bool TLogLineReader::Next(std::string_view& line) {
  // The previous line ended with a CR that was the last byte of its block: its LF may follow here.
  if (skipLF_) {
    if (begin_ == end_ && !eof_) Fill();
    if (begin_ < end_ && buffer_[begin_] == '\n') {
      ++begin_;
      ++consumed_;
    }
    skipLF_ = false;
  }
  std::size_t scanned = 0;  // bytes after begin_ already searched, so a refill does not search them again
  for (;;) {
    char* const data = buffer_.data();
    char* const lineStart = data + begin_;
    char* const end = data + end_;
    char* p = FindControl(lineStart + scanned, end);
    // Other control bytes inside the line read as "?"; the buffer is ours to change.
    while (p != end && *p != '\r' && *p != '\n') {
      *p = '?';
      p = FindControl(p + 1, end);
    }
    if (p != end) {
      line = std::string_view(lineStart, static_cast<std::size_t>(p - lineStart));
      char* next = p + 1;
      if (*p == '\r') {
        if (next != end) {
          if (*next == '\n') ++next;
        } else {
          skipLF_ = true;
        }
      }
      consumed_ += static_cast<std::uint64_t>(next - lineStart);
      begin_ = static_cast<std::size_t>(next - data);
      return true;
    }
    if (eof_) {
      if (begin_ == end_) return false;
      // Text after the last line break is a last line.
      line = std::string_view(lineStart, end_ - begin_);
      consumed_ += end_ - begin_;
      begin_ = end_;
      return true;
    }
    scanned = end_ - begin_;
    Fill();
  }
}

std::vector<std::string> SplitLogLines(std::string_view bytes) {
  std::vector<std::string> lines;
  std::size_t i = 0;
  while (i < bytes.size()) {
    std::string line;
    while (i < bytes.size() && bytes[i] != '\r' && bytes[i] != '\n') {
      line.push_back(IsControl(bytes[i]) ? '?' : bytes[i]);
      ++i;
    }
    if (i < bytes.size() && bytes[i] == '\r') ++i;
    if (i < bytes.size() && bytes[i] == '\n') ++i;
    lines.push_back(std::move(line));
  }
  return lines;
}

void TBinaryStringList::LoadFromFile(const std::string& fileName) {
  TLogLineReader reader(fileName);
  std::vector<std::string> lines;
  std::string_view line;
  while (reader.Next(line)) lines.emplace_back(line);
  lines_ = std::move(lines);
}

}  // namespace kvt
