#pragma once

#include <QString>
#include <vector>

#include "core/date_time.h"
#include "core/log_types.h"

namespace kvt {

// Bits of the import flags of one log type's run.
constexpr int kImportEmptyTable = 1;     // empty the table first (manual import only)
constexpr int kImportLogDetails = 2;     // store each session's log lines
constexpr int kImportSpanFileNames = 4;  // the server writes several files per day

// One file to analyze: a plain log (its ".logz" archive is used when only that exists), or
// one entry of a ".zip" archive.
struct TImportFile {
  QString fileName;
  QString archiveEntry;  // non-empty: the entry of the zip archive fileName to analyze
  TDay day = 0;          // the analyzer's LogDate for this file
};

// One log type's run: one analyzer over the files, with the table bracket around them.
struct TImportStep {
  TLogType logType = ltSMTP;
  int flags = 0;
  QString serverName;
  std::vector<TImportFile> files;
};

// Everything one import does, decided before it starts so that the run itself asks nothing.
struct TImportPlan {
  // A calendar import deletes the day's rows of these tables first (a kTableMask* set), so a
  // day is always imported from scratch; 0 deletes nothing.
  int deleteTableMask = 0;
  TDay deleteDay = 0;
  // Only this server's rows of the day go: several servers may share the tables.
  QString deleteServer;
  std::vector<TImportStep> steps;
};

}  // namespace kvt
