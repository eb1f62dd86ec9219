#pragma once

#include <string>

namespace kvt {

// A process-wide named lock, standing in for a named mutex such as "Tavelin:KVTIMP": an
// exclusive flock on a lock file named after the mutex. The system releases it when the
// process ends, however it ends, so a crashed importer never blocks the next run.
class NamedMutex {
 public:
  // folder: where the lock file lives; empty means $XDG_RUNTIME_DIR (per user), else the
  // temporary folder with the user id in the file name.
  explicit NamedMutex(const std::string& name, const std::string& folder = {});
  ~NamedMutex();
  NamedMutex(const NamedMutex&) = delete;
  NamedMutex& operator=(const NamedMutex&) = delete;

  // Takes the lock without waiting. False when another holder has it (ErrorCode() is then
  // EWOULDBLOCK) or the lock file cannot be opened (ErrorCode() is that errno).
  bool TryLock();
  void Unlock();

  int ErrorCode() const { return errorCode_; }
  // "System Error.  Code: <n>." + line break + the system's text of ErrorCode().
  std::string ErrorMessage() const;
  const std::string& FileName() const { return fileName_; }

 private:
  std::string fileName_;
  int fd_ = -1;
  int errorCode_ = 0;
};

}  // namespace kvt
