#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/date_time.h"
#include "core/log_types.h"
#include "importer/importer_settings.h"

namespace kvt {

class Connection;
class TImportLedger;
class TLogAnalyzer;
class TRowSink;

// One run of the importer: command line, configuration file, the import of today's or
// yesterday's logs (or one named file), the statistics report. Every message goes through
// Print. Main thread only; one run per object.
class TImportRun {
 public:
  // dataFolder (with a trailing "/"): the default database, the mail server stand-in and the
  // report live there.
  explicit TImportRun(std::string dataFolder);
  ~TImportRun();
  TImportRun(const TImportRun&) = delete;
  TImportRun& operator=(const TImportRun&) = delete;

  // args without the program name. Shows the usage when the arguments ask for it; otherwise
  // imports, reports and prints "Done.". Throws TError with the message of the first failure;
  // rows stored before it stay in the database.
  void Run(const std::vector<std::string>& args);

  // The bound on each wait for the database server (MySQL): serverWaitFactor x the connection
  // string's Timeout, at least minimumServerWaitSeconds. The import's statements are short
  // (batches of about 1 MB), so a server that stops answering ends the run rather than holding
  // it, and the importer's mutex, for ever. Set before Run (tests shorten it).
  int serverWaitFactor = 10;
  int minimumServerWaitSeconds = 600;

 private:
  // Throws TError when the day before which rows are deleted lies outside the years 1-9999
  // (a "keep forever" number of days): refused before the database is touched.
  void checkDeleteOlderThanDays() const;
  void printSettings();
  void importDay(TDay day);
  // Every span file of the day for the type, sorted by name.
  std::vector<std::string> spanFiles(TLogType logType, TDay day) const;
  // files: the one file to import, or (asList) the day's span files, which may be none.
  void importLogType(TLogType logType, const std::vector<std::string>& files, bool asList, TDay logDate);
  // One file through the ledger: skipped when it was imported already, the rows of an earlier
  // unfinished or outgrown import of it deleted first, its import recorded.
  void importFile(TImportLedger& ledger, TLogAnalyzer& analyzer, TRowSink& sink, const std::string& file);
  // The run's connection, opened on first use; log tables missing from the database are
  // created then.
  Connection& database();
  void createMissingLogTables();

  std::string dataFolder_;
  TImporterSettings settings_;
  std::unique_ptr<Connection> connection_;
};

// "hh:nn:ss" of a duration in seconds; hours go past 23 rather than wrap.
std::string ElapsedTimeText(long long seconds);

}  // namespace kvt
