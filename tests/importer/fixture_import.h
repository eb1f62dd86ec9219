#pragma once

#include <memory>
#include <string>

#include "core/antispam_log_analyzer.h"
#include "core/antivirus_log_analyzer.h"
#include "core/date_time.h"
#include "core/pop3_log_analyzer.h"
#include "core/smtp_log_analyzer.h"
#include "db/connection.h"
#include "db/row_sink_factory.h"
#include "db/table_statements.h"

namespace kvt::testing {

// The day of the generated fixture logs in tests/fixtures/day.
inline TDay FixtureDay() { return EncodeDate(2007, 1, 31); }

// Imports the fixture day's four logs into the log tables of connection (which must exist), as
// the importer does: one analyzer per type inside the dialect's lock or transaction.
// Header-only, because the test folders compile only their *_test.cpp files.
inline void ImportFixtureDay(Connection& connection) {
  struct TFixtureLog {
    TLogType logType;
    const char* file;
  };
  static const TFixtureLog kLogs[] = {{ltSMTP, "s20070131.log"},
                                      {ltPOP3, "p20070131.log"},
                                      {ltAntiSpam, "antispam/20070131.log"},
                                      {ltAntiVirus, "antivirus/20070131.log"}};
  for (const TFixtureLog& log : kLogs) {
    const std::unique_ptr<TRowSink> sink = MakeRowSink(connection);
    std::unique_ptr<TLogAnalyzer> analyzer;
    switch (log.logType) {
      case ltSMTP:
        analyzer = std::make_unique<TSMTPLogAnalyzer>(*sink);
        break;
      case ltPOP3:
        analyzer = std::make_unique<TPOP3LogAnalyzer>(*sink);
        break;
      case ltAntiSpam:
        analyzer = std::make_unique<TAntiSpamLogAnalyzer>(*sink);
        break;
      case ltAntiVirus:
        analyzer = std::make_unique<TAntiVirusLogAnalyzer>(*sink);
        break;
    }
    analyzer->ServerName = "main";
    analyzer->SaveDetails = false;
    analyzer->LogDate = FixtureDay();
    LockLogTable(connection, log.logType);
    try {
      analyzer->Analyze(std::string(KVT_FIXTURES_DIR "/day/") + log.file);
    } catch (...) {
      UnlockLogTables(connection);
      throw;
    }
    UnlockLogTables(connection);
  }
}

}  // namespace kvt::testing
