#pragma once

#include <array>
#include <string>

#include "core/log_types.h"
#include "importer/stats_report.h"

namespace kvt {

// Bits of the set of log types to import (and of the report's sections).
constexpr int kLogTypeBitSMTP = 1;
constexpr int kLogTypeBitPOP3 = 2;
constexpr int kLogTypeBitAntiSpam = 4;
constexpr int kLogTypeBitAntiVirus = 8;

inline int LogTypeBit(int logType) { return 1 << logType; }

// Every log type whose short name ("SMTP", "POP3", "AS", "AV") occurs in text, as written.
int LogTypesIn(const std::string& text);

// The settings of one importer run. The command line fills some, the configuration file read
// afterwards may overwrite them; they do not change once the run has started.
struct TImporterSettings {
  std::string logFile;  // "TODAY", "YESTERDAY" (any case, blanks around) or a file name
  std::string serverName = "main";
  std::string configFile;
  std::string connectionString;  // empty: the SQLite file kvt.db in the data folder
  TSQLSyntax syntax = ssSQLite;  // the embedded default
  bool emptyTables = false;
  bool importDetails = false;
  bool useLogSpanNames = false;
  bool asyncImport = false;
  bool reimport = false;  // import files the ledger holds as imported again, replacing their rows
  std::string logBaseDir;                                  // with a trailing "/" once set
  int logTypes = 0;                                        // kLogTypeBit... of the types to import
  int deleteOlderThanDays = -1;                            // negative: no deletion
  std::array<std::string, kLogTypeCount> sqlBeforeDelete;  // per TLogType, run before pruning
  TReportSettings report;
};

// The connection string of the run: the configured one, or the default SQLite database.
std::string EffectiveConnectionString(const TImporterSettings& settings, const std::string& dataFolder);

}  // namespace kvt
