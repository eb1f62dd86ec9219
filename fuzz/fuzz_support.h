#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/log_types.h"

namespace kvt::fuzz {

// A file in memory (memfd) that every run of a fuzz target rewrites, so the analyzers read
// their input through the real file path without touching a disk.
class TMemoryFile {
 public:
  TMemoryFile();
  ~TMemoryFile();
  TMemoryFile(const TMemoryFile&) = delete;
  TMemoryFile& operator=(const TMemoryFile&) = delete;

  // Replaces the content.
  void write(const std::uint8_t* data, std::size_t size);
  // A name that opens the file ("/proc/self/fd/<n>").
  const std::string& path() const { return path_; }

 private:
  int fd_ = -1;
  std::string path_;
};

// Sends the activity log to a scratch folder of this process, removed at exit. The analyzers
// write a line per run and per failing line, so RunAnalyzerOnce empties the file before each run;
// otherwise it would fill a disk within minutes of fuzzing.
void UseScratchActivityLog();

// One fuzz run of the analyzer of a type: analyzes the bytes and aborts with the faults when an
// invariant of fuzz/analyzer_invariants.h does not hold.
int RunAnalyzerOnce(TLogType type, const std::uint8_t* data, std::size_t size);

}  // namespace kvt::fuzz
