#pragma once

#include <string>

namespace kvt {

// A process-wide named lock, standing in for a named mutex such as "Tavelin:KVTIMP": an
// exclusive flock on a lock file named after the mutex. The system releases it when the
// process ends, however it ends, so a crashed importer never blocks the next run.
class NamedMutex {
 public:
  // folder: where the lock file lives; empty means UserLockFolder().
  explicit NamedMutex(const std::string& name, const std::string& folder = {});
  ~NamedMutex();
  NamedMutex(const NamedMutex&) = delete;
  NamedMutex& operator=(const NamedMutex&) = delete;

  // Takes the lock without waiting, creating the default folder first. False when another holder
  // has it (ErrorCode() is then EWOULDBLOCK) or the folder or the lock file cannot be made or
  // opened (ErrorCode() is that errno).
  bool TryLock();
  void Unlock();

  int ErrorCode() const { return errorCode_; }
  // "System Error.  Code: <n>." + line break + the system's text of ErrorCode(); for another
  // error than a held lock, the lock file's name follows.
  std::string ErrorMessage() const;
  const std::string& FileName() const { return fileName_; }

 private:
  std::string fileName_;
  bool defaultFolder_ = false;
  std::string stateDirectory_;  // the default folder's parent for a user without a home
  int fd_ = -1;
  int errorCode_ = 0;
};

// The folder of the user's lock files: ".local/state/kvt" under the home folder that the password
// database gives for the user id. Never HOME or XDG_*: a run from cron (no XDG_RUNTIME_DIR,
// perhaps another HOME) and one from the desktop must meet on the same file, whether or not a
// login session exists. A user without a home of its own (no entry there, the home "/" of a
// systemd unit's DynamicUser, a home that does not exist) gets "locks" in the state directory
// that systemd made for its unit ($STATE_DIRECTORY, from StateDirectory=), when that directory is
// the user's own and no one else may write it (TryLock checks). "" when there is neither.
std::string UserLockFolder();

}  // namespace kvt
