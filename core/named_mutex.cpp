#include "core/named_mutex.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace kvt {

namespace {

// "Tavelin:KVTIMP" -> "Tavelin_KVTIMP": letters, digits, "-" and "." only.
std::string SafeName(const std::string& name) {
  std::string safe = name;
  for (char& c : safe)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '.') c = '_';
  return safe;
}

std::string LockFileName(const std::string& name, const std::string& folder) {
  namespace fs = std::filesystem;
  if (!folder.empty()) return (fs::path(folder) / (SafeName(name) + ".lock")).string();
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime && fs::is_directory(runtime))
    return (fs::path(runtime) / (SafeName(name) + ".lock")).string();
  // The temporary folder is shared by every user; a mutex belongs to one user's session.
  std::error_code ec;
  fs::path temp = fs::temp_directory_path(ec);
  if (ec) temp = "/tmp";
  return (temp / (SafeName(name) + "-" + std::to_string(::getuid()) + ".lock")).string();
}

}  // namespace

NamedMutex::NamedMutex(const std::string& name, const std::string& folder)
    : fileName_(LockFileName(name, folder)) {}

NamedMutex::~NamedMutex() { Unlock(); }

bool NamedMutex::TryLock() {
  if (fd_ >= 0) return true;
  // No symlinks: the file may sit in a folder other users can write to.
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
  return "System Error.  Code: " + std::to_string(errorCode_) + ".\n" + std::strerror(errorCode_);
}

}  // namespace kvt
