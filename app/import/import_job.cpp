#include "app/import/import_job.h"

#include <QFileInfo>
#include <memory>

#include "core/archive.h"
#include "core/kvt_error.h"
#include "core/log_analyzer_factory.h"
#include "db/connection.h"
#include "db/file_fingerprint.h"
#include "db/import_ledger.h"
#include "db/row_sink_factory.h"
#include "db/table_statements.h"

namespace kvt {

namespace {

std::string Local8(const QString& path) { return QFile::encodeName(path).toStdString(); }

// The file as the ledger records it: a plain log or its ".logz" archive by its fingerprint; an
// entry of a ".zip" archive by its name in the archive.
TImportSource LedgerSource(const TImportStep& step, const TImportFile& file) {
  TImportSource source{step.logType, step.serverName, TImportLedger::kProgramDesktop, file.day, file.fileName, {}};
  if (!file.archiveEntry.isEmpty()) {
    source.fileName = file.fileName + QStringLiteral(" | ") + file.archiveEntry;
    return source;
  }
  const QString archived = file.fileName + QLatin1Char('z');
  const bool useArchive = !QFileInfo::exists(file.fileName) && QFileInfo::exists(archived);
  source.print = ReadFileFingerprint(useArchive ? archived : file.fileName);
  return source;
}

}  // namespace

TImportJob::TImportJob(Connection& connection, TImportPlan plan)
    : connection_(connection), plan_(std::move(plan)) {
  for (const TImportStep& step : plan_.steps) progress_.fileCount += static_cast<int>(step.files.size());
}

void TImportJob::Run() {
  throwIfCancelled();
  TImportLedger ledger(connection_);
  ledger.EnsureTable();
  if (plan_.deleteTableMask != 0)
    ledger.DeleteLogDay(plan_.deleteTableMask, plan_.deleteDay, plan_.deleteServer);
  for (const TImportStep& step : plan_.steps) importStep(ledger, step);
}

void TImportJob::importStep(TImportLedger& ledger, const TImportStep& step) {
  throwIfCancelled();
  if (step.flags & kImportEmptyTable) ledger.EmptyLogTable(step.logType);
  analyzeStep(ledger, step);
}

void TImportJob::analyzeStep(TImportLedger& ledger, const TImportStep& step) {
  // Both end inside each file's table bracket, also on error: the sink's last blocks are stored
  // and its threads joined before the UNLOCK TABLES or COMMIT, never after it.
  const std::unique_ptr<TRowSink> sink = MakeRowSink(connection_);
  const std::unique_ptr<TLogAnalyzer> analyzer = MakeLogAnalyzer(step.logType, *sink);
  // Row texts are Latin-1 (one byte a character), so the name is stored as typed.
  analyzer->ServerName = step.serverName.toLatin1().toStdString();
  analyzer->SaveDetails = (step.flags & kImportLogDetails) != 0;
  analyzer->OnProgress = [this, &sink](const TAnalyzeProgress& p) {
    progress_.bytesRead = p.bytesRead;
    progress_.fileSize = p.fileSize;
    progress_.rowsStored = rowsBeforeStep_ + sink->rowsStored();
    report();
    return !cancelled_;
  };

  try {
    for (const TImportFile& file : step.files) {
      analyzer->LogDate = file.day;
      ledger.Record(LedgerSource(step, file), [&](long long& rowsStored) {
        const std::int64_t before = sink->rowsStored();
        try {
          importFile(*analyzer, file);
        } catch (...) {
          // The rows taken before the failure are stored, as a cancel stores them; a second
          // failure of the sink itself adds nothing to the first.
          try {
            sink->finish();
          } catch (...) {
          }
          rowsStored = sink->rowsStored() - before;
          throw;
        }
        rowsStored = sink->rowsStored() - before;
      });
    }
  } catch (...) {
    rowsBeforeStep_ += sink->rowsStored();
    throw;
  }
  rowsBeforeStep_ += sink->rowsStored();
}

void TImportJob::importFile(TLogAnalyzer& analyzer, const TImportFile& file) {
  throwIfCancelled();
  ++progress_.fileNumber;
  progress_.fileName =
      file.archiveEntry.isEmpty() ? file.fileName : file.fileName + QStringLiteral(" | ") + file.archiveEntry;
  progress_.bytesRead = 0;
  progress_.fileSize = 0;
  report();

  if (!file.archiveEntry.isEmpty()) {
    const bool completed =
        AnalyzeArchiveEntry(analyzer, Local8(file.fileName), file.archiveEntry.toStdString());
    throwIfCancelled();
    if (!completed) throw TError("ERROR");
    return;
  }

  const QString archived = file.fileName + QLatin1Char('z');
  if (!QFileInfo::exists(file.fileName) && QFileInfo::exists(archived)) {
    try {
      ImportArchived(analyzer, Local8(file.fileName));
    } catch (const TError&) {
      throwIfCancelled();  // the archive reports its own English text for a cancel
      throw;
    }
    return;
  }
  if (!analyzer.Analyze(Local8(file.fileName))) throw TError(CancelledMessage.toStdString());
}

void TImportJob::throwIfCancelled() const {
  if (cancelled_) throw TError(CancelledMessage.toStdString());
}

void TImportJob::report() {
  if (OnProgress) OnProgress(progress_);
}

}  // namespace kvt
