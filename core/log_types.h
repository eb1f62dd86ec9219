#pragma once

#include <cstdint>
#include <string>

namespace kvt {

// The four kinds of mail server log; the value is stored and used as a table index.
enum TLogType : std::uint8_t { ltSMTP = 0, ltPOP3 = 1, ltAntiSpam = 2, ltAntiVirus = 3 };
constexpr int kLogTypeCount = 4;

// Levels of the activity log.
enum TLogLevel : std::uint8_t { llDetails = 0, llInfo = 1, llWarning = 2, llError = 3 };

// SQL dialect; 4 or more selects no statement at all.
enum TSQLSyntax : int { ssMySQL = 0, ssMSAccess = 1, ssMSSQLServer = 2, ssSQLite = 3 };

// "SMTP", "POP3", "AS", "AV"; empty for any other value.
std::string LogTypeName(int logType);
// "smtp", "pop3", "antispam", "antivirus"; empty for any other value.
std::string LogTableName(int logType);
// "Details", "Info", "Warning", "Error".
std::string LogLevelName(TLogLevel level);

}  // namespace kvt
