#pragma once

#include <cstdint>
#include <cstdio>
#include <ostream>

#include "core/kvt_error.h"

namespace kvt {

// Where a generated log goes: an open file or any stream (tests use a string stream). Passed by
// value; it only refers to the file or stream.
class TOutput {
 public:
  TOutput(std::FILE* file) : file_(file) {}            // NOLINT: implicit on purpose
  TOutput(std::ostream& stream) : stream_(&stream) {}  // NOLINT: implicit on purpose

  // Throws TError when the bytes cannot be written.
  void Write(const char* data, std::size_t size) {
    if (file_ != nullptr) {
      if (std::fwrite(data, 1, size, file_) != size) throw TError("Cannot write the generated log.");
    } else if (!stream_->write(data, std::streamsize(size))) {
      throw TError("Cannot write the generated log.");
    }
  }

 private:
  std::FILE* file_ = nullptr;
  std::ostream* stream_ = nullptr;
};

// What one generated log holds.
struct TGeneratorStats {
  std::int64_t lines = 0;
  std::int64_t malformedLines = 0;
  std::uint64_t bytes = 0;
};

}  // namespace kvt
