#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/log_analyzer.h"
#include "core/log_session.h"
#include "core/text_helpers.h"

namespace kvt {

// One line of the anti-spam log: one decision of the spam filter about one message.
class TAntiSpamLogSession : public TLogSession {
 public:
  using TLogSession::TLogSession;

  std::string ResultCode() const override { return {}; }
  void Reset() override;

  TMailAddress Recipient;  // first address of the line
  TMailAddress Sender;     // second address of the line
  std::string Score;       // as written in the line
  // Values of the reason items BODY, CHARSET, BYPASS, BAYES and SPAMASSASSIN.
  std::string Body;
  std::string Charset;
  std::string Bypass;
  double Bayes = 0;
  double SpamAssassin = 0;
  // Reason items present in the line.
  bool BW = false;
  bool ContentFilter = false;
  bool StaticFilter = false;
  bool ChallengeResponse = false;
  bool Hash = false;
  std::string Action;  // as written in the line
};

// Turns an anti-spam log into rows of the table antispam, one row per decision line.
class TAntiSpamLogAnalyzer : public TLogAnalyzer {
 public:
  using TLogAnalyzer::TLogAnalyzer;

  TLogType LogType() const override { return ltAntiSpam; }
  const TTableSpec& TableSpec() const override;

 protected:
  const char* ImportingSuffix() const override { return " Anti-Spam log filename."; }
  void AnalyzeLine(std::string_view line, std::int64_t lineNo) override;
  void EndOfFile(TLogSession& session) override;
  void BuildRow(TLogSession& session, TRow& row) override;
};

}  // namespace kvt
