#include "core/named_mutex.h"

#include <errno.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace kvt {

namespace {

// "Tavelin:KVTIMP" -> "Tavelin_KVTIMP": letters, digits, "-" and "." only.
std::string SafeName(const std::string& name) {
  std::string safe = name;
  for (char& c : safe)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '.') c = '_';
  return safe;
}

// The password database's entry for the user id: found, and its home folder.
struct TPasswordEntry {
  bool found = false;
  std::string home;
};

TPasswordEntry PasswordDatabaseEntry() {
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found) return {};
  return {true, found->pw_dir ? found->pw_dir : ""};
}

// A home of the user's own: systemd gives a unit's DynamicUser the home "/", and system users
// often name one that does not exist ("/nonexistent").
bool IsHomeOfItsOwn(const std::string& home) {
  if (home.empty() || home[0] != '/' || std::filesystem::path(home).lexically_normal() == "/") return false;
  struct stat info {};
  return ::stat(home.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The unit's state directory that systemd names in $STATE_DIRECTORY (StateDirectory=; several
// are separated by ':', the first counts). "" when unset or not an absolute path.
std::string UnitStateDirectory() {
  const char* value = std::getenv("STATE_DIRECTORY");
  if (!value) return {};
  const std::string first = std::string(value).substr(0, std::string(value).find(':'));
  return !first.empty() && first[0] == '/' ? first : std::string();
}

// Where the default lock folder is and, for a user without a home, the state directory that
// holds it (which systemd made; it is checked, never created).
struct TLockPlace {
  std::string folder;
  std::string stateDirectory;
};

TLockPlace DefaultLockPlace() {
  const TPasswordEntry entry = PasswordDatabaseEntry();
  if (entry.found && IsHomeOfItsOwn(entry.home))
    return {(std::filesystem::path(entry.home) / ".local" / "state" / "kvt").string(), {}};
  const std::string state = UnitStateDirectory();
  if (state.empty()) return {};
  return {(std::filesystem::path(state) / "locks").string(), state};
}

// The unit's state directory may be reached through a link (DynamicUser's /var/lib/kvt is one
// to /var/lib/private/kvt), but must be the user's own and closed to others' writes. Returns 0
// or an errno.
int CheckStateDirectory(const std::string& folder) {
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0) return errno;
  if (!S_ISDIR(info.st_mode)) return ENOTDIR;
  if (info.st_uid != ::getuid() || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0) return EPERM;
  return 0;
}

// Makes folder a directory of the user's own that nobody else may enter: created with mode 700
// (its parents as the umask allows), an existing one tightened to 700. A symbolic link or a
// folder of another user is refused. Returns 0 or an errno.
int PrepareUserFolder(const std::string& folder) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::create_directories(fs::path(folder).parent_path(), ec);
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return errno;
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0) return errno;
  if (!S_ISDIR(info.st_mode)) return ENOTDIR;
  if (info.st_uid != ::getuid()) return EPERM;
  if ((info.st_mode & 07777) != 0700 && ::chmod(folder.c_str(), 0700) != 0) return errno;
  return 0;
}

}  // namespace

std::string UserLockFolder() { return DefaultLockPlace().folder; }

NamedMutex::NamedMutex(const std::string& name, const std::string& folder) : defaultFolder_(folder.empty()) {
  std::string place = folder;
  if (defaultFolder_) {
    const TLockPlace lockPlace = DefaultLockPlace();
    place = lockPlace.folder;
    stateDirectory_ = lockPlace.stateDirectory;
  }
  if (!place.empty()) fileName_ = (std::filesystem::path(place) / (SafeName(name) + ".lock")).string();
}

NamedMutex::~NamedMutex() { Unlock(); }

bool NamedMutex::TryLock() {
  if (fd_ >= 0) return true;
  if (fileName_.empty()) {
    errorCode_ = ENOENT;  // no home folder for the user and no state directory
    return false;
  }
  if (defaultFolder_) {
    if (const int error = stateDirectory_.empty() ? 0 : CheckStateDirectory(stateDirectory_)) {
      errorCode_ = error;
      return false;
    }
    if (const int error = PrepareUserFolder(std::filesystem::path(fileName_).parent_path().string())) {
      errorCode_ = error;
      return false;
    }
  }
  // No symlinks: a lock file is never followed elsewhere.
  const int fd = ::open(fileName_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    errorCode_ = errno;
    return false;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    errorCode_ = errno;
    ::close(fd);
    return false;
  }
  fd_ = fd;
  errorCode_ = 0;
  return true;
}

void NamedMutex::Unlock() {
  // The file stays: deleting it would let a third process lock a new file while a second one
  // still waits on the old.
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

std::string NamedMutex::ErrorMessage() const {
  std::string message = "System Error.  Code: " + std::to_string(errorCode_) + ".\n" + std::strerror(errorCode_);
  if (errorCode_ != EWOULDBLOCK)
    message += "\nLock file: \"" + (fileName_.empty() ? std::string("(no home folder for this user and no $STATE_DIRECTORY)") : fileName_) + "\"";
  return message;
}

}  // namespace kvt
