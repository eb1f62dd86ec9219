#pragma once

#include <functional>
#include <mutex>
#include <string>

#include "core/date_time.h"
#include "core/log_types.h"

namespace kvt {

// The program's own activity log: one file per day named <prefix><yyyymmdd>.log in the data
// folder, each line "hh:nn:ss: <text>", an up-time line at the top of every newly opened file,
// and only the seven newest dated files kept. Safe to call from any thread.
class TLogFile {
 public:
  using Clock = std::function<TDateTime()>;

  // prefix: the application's title; directory: the folder, a missing trailing "/" is added.
  // The start time of the up-time line is taken from the clock now.
  TLogFile(std::string prefix, std::string directory, Clock clock = LocalNow);
  ~TLogFile();
  TLogFile(const TLogFile&) = delete;
  TLogFile& operator=(const TLogFile&) = delete;

  // Appends one line; gives it back as written, without the line break. Throws TError when the
  // file cannot be opened, is held by another writer, or an old file cannot be deleted.
  std::string Write(const std::string& text);
  // Deletes the oldest dated files matching pattern (a path ending in "????????.log") beyond
  // the copies kept.
  void AdjustMantainedCopies(const std::string& pattern);

  const std::string& Directory() const { return directory_; }
  const std::string& Prefix() const { return prefix_; }
  std::string FileNameOf(TDay day) const;

  // The process's instance. Configure before the first write to choose title and folder; until
  // then the title is the program's file name ("kvtimp") and the folder the data folder.
  static TLogFile& Instance();
  static void Configure(const std::string& prefix, const std::string& directory, Clock clock = LocalNow);

 private:
  // The retention step without taking the lock (Write already holds it).
  void deleteOldCopies(const std::string& pattern);
  void openStream(const std::string& fileName);
  void closeStream();
  // "hh:nn:ss: <text>" + CR LF in one write, so readers never see half a line.
  std::string writeLine(TDateTime now, const std::string& text);

  std::string prefix_;
  std::string directory_;
  Clock clock_;
  TDay openDay_ = 0;
  // Opened for append and held under an exclusive flock: other processes may read the file
  // while it is open, but a second writer (another process or object) is refused.
  int fd_ = -1;
  int maintainedCopies_ = 7;
  std::mutex lock_;
  TDateTime startTime_;
};

// "[<level>] <text>" as one line of the activity log. Never throws: a log that cannot be written
// must not stop an import (the failure goes to standard error).
void WriteLog(const std::string& text, TLogLevel level);

// The folder where the programs keep their files, with a trailing "/": $KVT_HOME when set, else
// for a program run from its build tree its folder when writable, else (always for an installed
// program) the per-user data folder ($XDG_DATA_HOME/kvt or ~/.local/share/kvt). Created when missing.
std::string DataFolder();
// DataFolder() for a program whose file lies in programFolder.
std::string DataFolderOf(const std::string& programFolder);
// The running program's file name without folder and extension.
std::string ProgramName();
// The folder of the running program's file; empty when it cannot be known.
std::string ProgramFolder();

}  // namespace kvt
