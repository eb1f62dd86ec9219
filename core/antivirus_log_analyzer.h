#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/log_analyzer.h"
#include "core/log_session.h"
#include "core/text_helpers.h"

namespace kvt {

// One line of the anti-virus log: the scan of one file of one message.
class TAntiVirusLogSession : public TLogSession {
 public:
  using TLogSession::TLogSession;

  std::string ResultCode() const override { return {}; }
  void Reset() override;

  TMailAddress Recipient;   // second address of the line
  TMailAddress Sender;      // first address of the line
  std::string VirusName;    // empty when no virus was found
  std::string ScannedFile;
};

// Turns an anti-virus log into rows of the table antivirus, one row per scan line.
class TAntiVirusLogAnalyzer : public TLogAnalyzer {
 public:
  using TLogAnalyzer::TLogAnalyzer;

  TLogType LogType() const override { return ltAntiVirus; }
  const TTableSpec& TableSpec() const override;

 protected:
  const char* ImportingSuffix() const override { return " Anti-Virus log filename."; }
  void AnalyzeLine(std::string_view line, std::int64_t lineNo) override;
  void EndOfFile(TLogSession& session) override;
  void BuildRow(TLogSession& session, TRow& row) override;
};

}  // namespace kvt
