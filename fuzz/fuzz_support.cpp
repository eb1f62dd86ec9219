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
  path_ = "/proc/self/fd/" + std::to_string(fd_);
}

TMemoryFile::~TMemoryFile() {
  if (fd_ >= 0) ::close(fd_);
}

void TMemoryFile::write(const std::uint8_t* data, std::size_t size) {
  if (::ftruncate(fd_, 0) != 0) throw std::runtime_error("ftruncate failed");
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pwrite(fd_, data + done, size - done, static_cast<off_t>(done));
    if (n <= 0) throw std::runtime_error("pwrite failed");
    done += static_cast<std::size_t>(n);
  }
}

void QuietActivityLog() {
  // A fixed clock fixes the file name, and that name is a link to /dev/null.
  std::string folder = (fs::temp_directory_path() / "kvt-fuzz-log-XXXXXX").string();
  if (mkdtemp(folder.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  const TDateTime fixedNow = EncodeDateTime(EncodeDate(2007, 1, 31), 12, 0, 0);
  TLogFile::Configure("fuzz", folder, [fixedNow] { return fixedNow; });
  fs::create_symlink("/dev/null", fs::path(folder) / ("fuzz" + FormatDay(DayOf(fixedNow), "") + ".log"));
}

int RunAnalyzerOnce(TLogType type, const std::uint8_t* data, std::size_t size) {
  static TMemoryFile input;
  input.write(data, size);
  // The process-wide list would otherwise grow with every run.
  RowErrors.Clear();
  const std::vector<std::string> faults = AnalyzeAndCheck(type, input.path());
  if (!faults.empty()) {
    for (const std::string& fault : faults) std::fprintf(stderr, "%s analyzer: %s\n", LogTypeName(type).c_str(), fault.c_str());
    std::abort();
  }
  return 0;
}

}  // namespace kvt::fuzz
