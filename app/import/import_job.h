#pragma once

#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>

#include "app/import/import_plan.h"

namespace kvt {

class Connection;
class TImportLedger;
class TLogAnalyzer;

// Where an import stands, for the progress display.
struct TImportProgress {
  QString fileName;    // the file being analyzed ("archive.zip | entry.log" for an archive entry)
  int fileNumber = 0;  // 1-based, over the whole plan
  int fileCount = 0;
  std::uint64_t bytesRead = 0;  // of the current file
  std::uint64_t fileSize = 0;
  long long rowsStored = 0;  // over the whole plan
};

// Runs an import plan on a connection: per step the analyzer of the log type and its row sink,
// per file the table bracket (LockLogTable ... UnlockLogTables, the unlock also on error or
// cancel) and its record in the import ledger; a calendar import's day and an emptied table
// leave the ledger with their rows. Run executes on the calling thread, typically a worker; Cancel and Cancelled may be
// called from any thread, and the analysis then stops at its next progress check.
class TImportJob {
 public:
  TImportJob(Connection& connection, TImportPlan plan);

  // Throws TError with the first failure's message, or CancelledMessage when cancelled. Rows
  // stored before a failure stay in the tables.
  void Run();

  void Cancel() { cancelled_ = true; }
  bool Cancelled() const { return cancelled_; }

  // Called on the running thread, every few thousand lines and at the start of each file.
  std::function<void(const TImportProgress&)> OnProgress;
  // The localized "sImportAborted" text.
  QString CancelledMessage = QStringLiteral("Import process cancelled by user.");

  const TImportPlan& Plan() const { return plan_; }

 private:
  void importStep(TImportLedger& ledger, const TImportStep& step);
  // The step's analyzer and row sink over its files, each file recorded in the import ledger
  // inside its own table bracket.
  void analyzeStep(TImportLedger& ledger, const TImportStep& step);
  void importFile(TLogAnalyzer& analyzer, const TImportFile& file);
  void throwIfCancelled() const;
  void report();

  Connection& connection_;
  TImportPlan plan_;
  std::atomic<bool> cancelled_{false};
  TImportProgress progress_;
  long long rowsBeforeStep_ = 0;
};

}  // namespace kvt
