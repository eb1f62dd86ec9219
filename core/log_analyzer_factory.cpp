/*
 * Maps a log type number to a new analyzer of that type, bound to the given row sink, which the
 * caller owns.
 */
#include "core/log_analyzer_factory.h"

#include "core/antispam_log_analyzer.h"
#include "core/antivirus_log_analyzer.h"
#include "core/kvt_error.h"
#include "core/pop3_log_analyzer.h"
#include "core/smtp_log_analyzer.h"

namespace kvt {

std::unique_ptr<TLogAnalyzer> MakeLogAnalyzer(int logType, TRowSink& sink) {
  switch (logType) {
    case ltSMTP:
      return std::make_unique<TSMTPLogAnalyzer>(sink);
    case ltPOP3:
      return std::make_unique<TPOP3LogAnalyzer>(sink);
    case ltAntiSpam:
      return std::make_unique<TAntiSpamLogAnalyzer>(sink);
    case ltAntiVirus:
      return std::make_unique<TAntiVirusLogAnalyzer>(sink);
    // Any value outside the four types throws, so a caller never receives an empty pointer.
    default:
      throw TError("Invalid log type.");
  }
}

}  // namespace kvt
