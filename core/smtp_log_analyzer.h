#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/log_analyzer.h"
#include "core/log_session.h"
#include "core/text_helpers.h"

namespace kvt {

// One SMTP connection (a thread of the SMTP log) and its current message. Texts are kept raw, as
// read from the log; escaping belongs to the storage path.
class TSMTPLogSession : public TLogSession {
 public:
  explicit TSMTPLogSession(std::uint32_t threadID);

  // The first rule that holds: TARP, ANA, UNK, SDME, AS, AV, DNSBL, DBF, SCAN, WDNR, CNC, CA,
  // ERROR, otherwise OK.
  std::string ResultCode() const override;
  // Clears the current message. With KeepSender the sender part (sender, size, filter, DNSBL,
  // sender-domain rejection, start time) survives for the next recipient.
  void Reset() override;

  // "N" when the connection carried an address, ATRN or was outgoing; "PROT" when it spoke SMTP
  // (HELO or STARTTLS); "PORT" for a bare connect.
  const char* ScanCode() const;
  // No sender, DNSBL or ATRN: the connection never got as far as a message.
  bool Incomplete() const;
  // Nothing of a message yet: what is left after a stored message when the connection just ends.
  bool MessageEmpty() const;

  TMailAddress Sender;
  TMailAddress Recipient;
  std::string Helo;
  bool HasError = false;
  std::string ATRN;
  std::uint8_t ATRNResult = 0;  // 0 none, 1 failed, 2 succeeded
  std::string ETRN;
  std::uint8_t State = 0;  // see TSMTPLogAnalyzer::AnalyzeLine
  std::string AVText;
  bool SpamRejected = false;
  std::string DNSBL;
  std::string DeletedByFilter;
  bool Tarpitting = false;
  bool SenderDomainMustExist = false;
  bool AccessNotAllowed = false;
  bool UserUnknown = false;
  std::uint8_t Relay = 0;  // 0 none, 1 relaying refused, 2 will forward
  bool KeepSender = false;
  bool CatchAll = false;
  // The current message got as far as DATA, so an RSET ends it rather than abandoning it.
  bool DataSent = false;
  // Rows this connection has stored; after one, an empty remainder is not a row of its own.
  int StoredRows = 0;
};

// Turns a day's SMTP log into rows of the table smtp: one row per recipient of each message, or
// one row per connection that carried no message, saying why.
class TSMTPLogAnalyzer : public TLogAnalyzer {
 public:
  using TLogAnalyzer::TLogAnalyzer;

  TLogType LogType() const override { return ltSMTP; }
  const TTableSpec& TableSpec() const override;

 protected:
  const char* ImportingSuffix() const override { return " SMTP log filename."; }
  void AnalyzeLine(std::string_view line, std::int64_t lineNo) override;
  void EndOfFile(TLogSession& session) override;
  void BuildRow(TLogSession& session, TRow& row) override;

 private:
  // The state machine's reaction to a line in state 1 (waiting for a command).
  void ApplyCommand(TSMTPLogSession& session, std::string_view text);
  // The "*** " summary of a relayed message: sender, size, result and message id.
  void ParseSummary(TSMTPLogSession& session, std::string_view summary);
  static void DecodeResult(TSMTPLogSession& session, std::string_view word);
  void Store(TSMTPLogSession& session);
  // Stores the session's last message unless it is only the empty rest after a stored one.
  void StoreLast(TSMTPLogSession& session);
};

}  // namespace kvt
