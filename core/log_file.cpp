/*
 * Writes the program's activity log and decides where the programs keep their files. Write
 * serializes on the object's mutex and turns to a new file when the day changes or the open file
 * disappears. It puts an up-time line first in each newly opened file, then deletes dated files
 * beyond the kept count. Files are opened for append under an exclusive non-blocking flock, so a
 * second writer fails instead of interleaving lines. One process-wide object lives in a slot under
 * its own mutex, created on first use or replaced by Configure.
 */
#include "core/log_file.h"

#include <errno.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <vector>

#include "core/default_files.h"
#include "core/kvt_error.h"

namespace kvt {

namespace fs = std::filesystem;

namespace {

// An empty folder stays empty, so file names built from it become relative to the current
// directory.
std::string WithTrailingSlash(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

// The eight characters of a dated log name: a real day from 2000 to 2050.
bool IsLogDay(const std::string& text) {
  // The digit check runs first so stoi never throws. "20070131" passes; "20070231" fails because
  // day 31 is past February's length.
  if (text.size() != 8 ||
      !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); }))
    return false;
  const int year = std::stoi(text.substr(0, 4));
  const int month = std::stoi(text.substr(4, 2));
  const int day = std::stoi(text.substr(6, 2));
  return year >= 2000 && year <= 2050 && month >= 1 && month <= 12 && day >= 1 &&
         day <= DaysInMonth(year, month);
}

// The characters of name at the "?" positions of pattern; false when the fixed characters differ.
bool MatchWildcards(const std::string& name, const std::string& pattern, std::string& wildcardPart) {
  if (name.size() != pattern.size()) return false;
  wildcardPart.clear();
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (pattern[i] == '?')
      wildcardPart += name[i];
    else if (name[i] != pattern[i])
      return false;
  }
  return true;
}

// Without a title of its own the process is named after its program: "kvtimp", "Kvt".
std::string DefaultTitle() {
  // The first character keeps its case and the rest is lowered, so "KVT" gives "Kvt".
  std::string title = ProgramName();
  for (std::size_t i = 1; i < title.size(); ++i)
    title[i] = char(std::tolower(static_cast<unsigned char>(title[i])));
  return title;
}

// Guards the instance slot in both Instance and Configure; each object's own lock_ is separate.
std::mutex instanceLock;

std::unique_ptr<TLogFile>& InstanceSlot() {
  static std::unique_ptr<TLogFile> instance;
  return instance;
}

std::string UserDataFolder() {
  // Tried in order: a non-empty XDG_DATA_HOME, then a non-empty HOME, then the user's passwd
  // entry, and last "/tmp".
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return fs::path(xdg) / "kvt";
  const char* home = std::getenv("HOME");
  if (!home || !*home) {
    const passwd* user = getpwuid(getuid());
    home = user ? user->pw_dir : "/tmp";
  }
  return fs::path(home) / ".local" / "share" / "kvt";
}

}  // namespace

TLogFile::TLogFile(std::string prefix, std::string directory, Clock clock)
    : prefix_(std::move(prefix)),
      directory_(WithTrailingSlash(std::move(directory))),
      clock_(std::move(clock)) {
  // Taken once, so every up-time line measures from construction, not from the latest file opened.
  startTime_ = clock_();
}

TLogFile::~TLogFile() { closeStream(); }

std::string TLogFile::FileNameOf(TDay day) const {
  return directory_ + prefix_ + FormatDay(day, "") + ".log";
}

std::string TLogFile::Write(const std::string& text) {
  std::lock_guard guard(lock_);
  const TDateTime now = clock_();
  const TDay today = DayOf(now);
  // A new day closes yesterday's file, so the open below uses today's name.
  if (today != openDay_) closeStream();
  const std::string fileName = FileNameOf(today);
  // Someone deleted or moved the open file: start the day's file again.
  if (fd_ >= 0 && ::access(fileName.c_str(), F_OK) != 0) closeStream();
  if (fd_ < 0) {
    openDay_ = today;
    openStream(fileName);
    // Clamped at zero for a clock that went back. For example, 90061 seconds gives "1 days" plus
    // the time of day for 3661 seconds.
    const TDateTime upTime = std::max<TDateTime>(now - startTime_, 0);
    writeLine(now, "Up-Time=" + std::to_string(upTime / kSecondsPerDay) + " days," +
                       FormatTimeOfDay(int(upTime % kSecondsPerDay)));
    // Pruning runs only when a file is newly opened. It calls deleteOldCopies directly because
    // lock_ is already held and is not recursive.
    deleteOldCopies(directory_ + prefix_ + "????????.log");
  }
  return writeLine(now, text);
}

void TLogFile::AdjustMantainedCopies(const std::string& pattern) {
  std::lock_guard guard(lock_);
  deleteOldCopies(pattern);
}

void TLogFile::deleteOldCopies(const std::string& pattern) {
  const fs::path patternPath(pattern);
  const fs::path folder = patternPath.has_parent_path() ? patternPath.parent_path() : fs::path(".");
  const std::string namePattern = patternPath.filename().string();

  std::vector<std::string> names;
  std::error_code ec;
  // An unreadable folder ends the scan with nothing deleted; entries whose type cannot be read are
  // skipped.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code typeError;
    if (!it->is_regular_file(typeError)) continue;
    const std::string name = it->path().filename().string();
    std::string day;
    // Only names whose wildcard characters form a real day count, so "Kvt20071399.log" is never
    // deleted.
    if (MatchWildcards(name, namePattern, day) && IsLogDay(day)) names.push_back(name);
  }
  // With at most maintainedCopies_ matching files, nothing is deleted.
  if (names.size() <= std::size_t(maintainedCopies_)) return;

  std::sort(names.begin(), names.end());  // "yyyymmdd" sorts oldest first
  // For example, 9 matching files with 7 kept deletes the 2 oldest.
  const std::size_t excess = names.size() - std::size_t(maintainedCopies_);
  for (std::size_t i = 0; i < excess; ++i) {
    const std::string path = (folder / names[i]).string();
    // A write-protected log is deleted all the same.
    struct stat info {};
    // A failed chmod is ignored; a failed unlink throws and leaves the later excess files in
    // place.
    if (::stat(path.c_str(), &info) == 0) ::chmod(path.c_str(), info.st_mode | S_IWUSR);
    if (::unlink(path.c_str()) != 0)
      throw TError("AdjustMantainedCopies:Unable to delete \"" + names[i] + "\" file.");
  }
}

void TLogFile::openStream(const std::string& fileName) {
  // O_APPEND makes every write land at the current end even if another process appended.
  const int fd = ::open(fileName.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) throw TError("Cannot open file \"" + fileName + "\". " + std::strerror(errno));
  // Readers take no lock, so they still read; a second writer is refused instead of mixing lines.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Saved before close, which may change errno.
    const int error = errno;
    ::close(fd);
    throw TError("Cannot open file \"" + fileName + "\". " +
                 (error == EWOULDBLOCK ? std::string("The file is being written by another process.")
                                       : std::string(std::strerror(error))));
  }
  fd_ = fd;
}

void TLogFile::closeStream() {
  if (fd_ >= 0) ::close(fd_);  // closing releases the lock
  fd_ = -1;
}

std::string TLogFile::writeLine(TDateTime now, const std::string& text) {
  std::string line = FormatTimeOfDay(SecondsOfDay(now)) + ": " + text;
  // The line break goes only into what is written; the returned line has none.
  const std::string record = line + "\r\n";
  std::size_t written = 0;
  // Loops over partial writes and retries on EINTR; any other error throws.
  while (written < record.size()) {
    const ssize_t n = ::write(fd_, record.data() + written, record.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw TError("Cannot write file \"" + FileNameOf(openDay_) + "\". " + std::strerror(errno));
    }
    written += std::size_t(n);
  }
  return line;
}

TLogFile& TLogFile::Instance() {
  std::lock_guard guard(instanceLock);
  auto& instance = InstanceSlot();
  // Made lazily with the default title and DataFolder() when Configure was never called.
  if (!instance) instance = std::make_unique<TLogFile>(DefaultTitle(), DataFolder());
  return *instance;
}

void TLogFile::Configure(const std::string& prefix, const std::string& directory, Clock clock) {
  std::lock_guard guard(instanceLock);
  // Replaces any current instance; the old object's destructor closes its file.
  InstanceSlot() = std::make_unique<TLogFile>(prefix, directory, std::move(clock));
}

void WriteLog(const std::string& text, TLogLevel level) {
  // Every exception is caught here, so logging can never abort the caller.
  try {
    TLogFile::Instance().Write("[" + LogLevelName(level) + "] " + text);
  } catch (const std::exception& e) {
    std::cerr << "Cannot write the activity log: " << e.what() << '\n';
  } catch (...) {
    std::cerr << "Cannot write the activity log.\n";
  }
}

std::string DataFolder() { return DataFolderOf(ProgramFolder()); }

std::string DataFolderOf(const std::string& programFolder) {
  std::error_code ec;
  // A non-empty KVT_HOME wins over every other choice.
  if (const char* home = std::getenv("KVT_HOME"); home && *home) {
    fs::create_directories(home, ec);  // a folder that cannot be made shows in the first open error
    return WithTrailingSlash(home);
  }
  // An installed program never writes beside itself, even where it could (root and /usr/bin).
  const bool installed = !InstalledDefaultsFolder(programFolder).empty();
  // A program folder is used only when it is not an installed location and is writable now.
  if (!installed && !programFolder.empty() && ::access(programFolder.c_str(), W_OK) == 0)
    return WithTrailingSlash(programFolder);
  const std::string userFolder = UserDataFolder();
  fs::create_directories(userFolder, ec);
  return WithTrailingSlash(userFolder);
}

std::string ProgramFolder() {
  std::error_code ec;
  // Linux's link to the running executable; any error yields an empty folder.
  const fs::path program = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : program.parent_path().string();
}

std::string ProgramName() {
  std::error_code ec;
  const fs::path program = fs::read_symlink("/proc/self/exe", ec);
  if (!ec && !program.empty()) return program.stem().string();
  // Falls back to the GNU name the process was invoked with.
  return fs::path(program_invocation_short_name).stem().string();
}

}  // namespace kvt
