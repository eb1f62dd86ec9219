#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/log_analyzer.h"
#include "core/log_session.h"

namespace kvt {

// One POP3 connection: the account, the password and AUTH outcome, the mailbox figures of STAT
// and what was retrieved and deleted. A connection yields exactly one row.
class TPOP3LogSession : public TLogSession {
 public:
  explicit TPOP3LogSession(std::uint32_t threadID) : TLogSession(threadID) {}

  // "PASS" when a user name was given and its password was not accepted, otherwise "OK".
  std::string ResultCode() const override;
  // Empties the account and restarts the time span; the counters and the state survive.
  void Reset() override;

  // What the parser waits for next.
  enum : std::uint8_t {
    psNewThread = 0,
    psCommand = 1,
    psGreeting = 2,
    psUserSent = 3,
    psPassSent = 4,
    psStatSent = 5,
    psDeleSent = 6,
    psStlsSent = 7,
    psAuthWithMechanism = 8,
    psAuthWithoutMechanism = 9,
    psQuitSent = 10,
    psRetrSent = 11,
    psApopSent = 12,
  };

  std::string Account;
  std::uint8_t PasswordState = 0;  // 0 no USER/APOP, 1 password not accepted, 2 accepted
  std::int64_t DELECount = 0;
  std::int64_t RETRCount = 0;
  std::int64_t RETRSize = 0;
  std::uint8_t State = psNewThread;
  std::int64_t MsgCount = 0;
  std::int64_t MsgSize = 0;
};

// Turns a POP3 log into rows of the table pop3.
class TPOP3LogAnalyzer : public TLogAnalyzer {
 public:
  using TLogAnalyzer::TLogAnalyzer;

  TLogType LogType() const override { return ltPOP3; }
  const TTableSpec& TableSpec() const override;

  // The account named by the first client message of an AUTH exchange (already Base64-decoded).
  // Never the password: of an AUTH PLAIN message only the user part is kept.
  static std::string AuthAccount(std::string_view decoded);

 protected:
  const char* ImportingSuffix() const override { return " POP3 log filename."; }
  void AnalyzeLine(std::string_view line, std::int64_t lineNo) override;
  void EndOfFile(TLogSession& session) override { StoreSession(session); }
  void BuildRow(TLogSession& session, TRow& row) override;

 private:
  // text is the line after the prefix: a command in state psCommand, otherwise mostly an answer.
  void ApplyState(TPOP3LogSession& session, std::string_view text);
  void ApplyCommand(TPOP3LogSession& session, std::string_view text);
};

}  // namespace kvt
