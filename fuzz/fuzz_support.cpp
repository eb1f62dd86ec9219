/*
 * Gives the analyzer fuzz targets an input file held in memory, a scratch activity log, and one
 * checked analyzer run. RunAnalyzerOnce rewrites a single static TMemoryFile on each call. It then
 * clears the process-wide RowErrors and empties the log file before AnalyzeAndCheck reads the file
 * by path. UseScratchActivityLog has to run first for that emptying to happen: until it does, the
 * log's file name is empty and the truncate step is skipped.
 */
#include "fuzz/fuzz_support.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "core/date_time.h"
#include "core/log_file.h"
#include "core/row_errors.h"
#include "fuzz/analyzer_invariants.h"

namespace kvt::fuzz {

namespace fs = std::filesystem;

TMemoryFile::TMemoryFile() {
  fd_ = memfd_create("kvt-fuzz-input", MFD_CLOEXEC);
  if (fd_ < 0) throw std::runtime_error("memfd_create failed");
  // The /proc/self/fd path opens the memfd by name only within this process and only while fd_
  // stays open.
  path_ = "/proc/self/fd/" + std::to_string(fd_);
}

TMemoryFile::~TMemoryFile() {
  if (fd_ >= 0) ::close(fd_);
}

void TMemoryFile::write(const std::uint8_t* data, std::size_t size) {
  // Truncating first keeps a shorter input from leaving the tail of the previous one. pwrite may
  // write only part of the rest, so the loop resumes at offset done until all size bytes are
  // written; a size of zero leaves an empty file.
  if (::ftruncate(fd_, 0) != 0) throw std::runtime_error("ftruncate failed");
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pwrite(fd_, data + done, size - done, static_cast<off_t>(done));
    if (n <= 0) throw std::runtime_error("pwrite failed");
    done += static_cast<std::size_t>(n);
  }
}

namespace {

// The activity log's folder and today's file in it (the clock is fixed, so is the file).
struct TScratchActivityLog {
  std::string folder;
  std::string file;
  ~TScratchActivityLog() {
    std::error_code ignored;
    if (!folder.empty()) fs::remove_all(folder, ignored);
  }
};

// The function-local static is built on first use, and its destructor removes the folder when the
// process exits.
TScratchActivityLog& ScratchActivityLog() {
  static TScratchActivityLog log;
  return log;
}

}  // namespace

void UseScratchActivityLog() {
  TScratchActivityLog& log = ScratchActivityLog();
  log.folder = (fs::temp_directory_path() / "kvt-fuzz-log-XXXXXX").string();
  // mkdtemp replaces the trailing XXXXXX inside the string's own buffer, so folder ends up holding
  // the created name.
  if (mkdtemp(log.folder.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  const TDateTime fixedNow = EncodeDateTime(EncodeDate(2007, 1, 31), 12, 0, 0);
  // The clock always returns the same instant, so FileNameOf gives one file name for every run.
  TLogFile::Configure("fuzz", log.folder, [fixedNow] { return fixedNow; });
  log.file = TLogFile::Instance().FileNameOf(DayOf(fixedNow));
}

int RunAnalyzerOnce(TLogType type, const std::uint8_t* data, std::size_t size) {
  static TMemoryFile input;
  input.write(data, size);
  // The process-wide list and the activity log would otherwise grow with every run.
  RowErrors.Clear();
  if (!ScratchActivityLog().file.empty()) (void)::truncate(ScratchActivityLog().file.c_str(), 0);
  const std::vector<std::string> faults = AnalyzeAndCheck(type, input.path());
  if (!faults.empty()) {
    for (const std::string& fault : faults) std::fprintf(stderr, "%s analyzer: %s\n", LogTypeName(type).c_str(), fault.c_str());
    // Aborting rather than returning makes libFuzzer keep the input that broke an invariant.
    std::abort();
  }
  return 0;
}

}  // namespace kvt::fuzz
