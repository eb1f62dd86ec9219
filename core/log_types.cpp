/*
 * Maps log types and levels to their display and table names; a value outside each switch gives an
 * empty string.
 */
#include "core/log_types.h"

namespace kvt {

std::string LogTypeName(int logType) {
  switch (logType) {
    case ltSMTP: return "SMTP";
    case ltPOP3: return "POP3";
    case ltAntiSpam: return "AS";
    case ltAntiVirus: return "AV";
    default: return {};
  }
}

std::string LogTableName(int logType) {
  switch (logType) {
    case ltSMTP: return "smtp";
    case ltPOP3: return "pop3";
    case ltAntiSpam: return "antispam";
    case ltAntiVirus: return "antivirus";
    default: return {};
  }
}

std::string LogLevelName(TLogLevel level) {
  switch (level) {
    case llDetails: return "Details";
    case llInfo: return "Info";
    case llWarning: return "Warning";
    case llError: return "Error";
  }
  // Reached only for a value outside the four named levels, such as one cast from another integer.
  return {};
}

}  // namespace kvt
