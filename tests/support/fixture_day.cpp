/*
 * Locates the committed fixture day and imports its four logs into newly created log tables, one
 * row sink and analyzer per log type, totalling the rows each sink stored.
 */
#include "tests/support/fixture_day.h"

#include <memory>

#include "core/log_analyzer_factory.h"
#include "db/connection.h"
#include "db/row_sink_factory.h"
#include "db/table_statements.h"

namespace kvt::testing {

std::string FixtureDayFolder() { return std::string(KVT_FIXTURES_DIR) + "/day/"; }

TDay FixtureDay() { return EncodeDate(2007, 1, 31); }

long long ImportFixtureDay(Connection& connection, bool saveDetails) {
  CreateLogTables(connection);
  // files[type] is indexed by the TLogType value itself, so these entries must follow the enum's
  // order from ltSMTP on.
  const char* files[] = {"s20070131.log", "p20070131.log", "antispam/20070131.log", "antivirus/20070131.log"};
  long long rows = 0;
  for (int type = ltSMTP; type <= ltAntiVirus; ++type) {
    std::unique_ptr<TRowSink> sink = MakeRowSink(connection);
    std::unique_ptr<TLogAnalyzer> analyzer = MakeLogAnalyzer(TLogType(type), *sink);
    analyzer->ServerName = "main";
    analyzer->SaveDetails = saveDetails;
    analyzer->LogDate = FixtureDay();
    LockLogTable(connection, TLogType(type));
    // The table lock is released before rethrowing, so a failed analysis does not leave the log
    // tables locked on this connection.
    try {
      analyzer->Analyze(FixtureDayFolder() + files[type]);
    } catch (...) {
      UnlockLogTables(connection);
      throw;
    }
    UnlockLogTables(connection);
    rows += sink->rowsStored();
  }
  return rows;
}

}  // namespace kvt::testing
