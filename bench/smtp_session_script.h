#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "bench/generator_random.h"
#include "bench/mail_pools.h"
#include "bench/session_script.h"

namespace kvt {

// Renders whole SMTP connections as the mail server logs them: incoming deliveries (plain,
// STARTTLS, authenticated, several messages and recipients, rejected by DNSBL, unknown sender
// domain, unknown user, relaying, tarpitting, viruses, spam, filters), outgoing client sessions
// (including failed connections), ETRN and ATRN with reversed deliveries, and port and protocol
// scans. Commands and replies carry the 4-character direction marker ("<<< " received,
// ">>> " sent); server events ("Connected", "Disconnected", "*** " summaries, filter and
// anti-virus notes) start the text.
class TSMTPScriptMaker {
 public:
  TSMTPScriptMaker(const TMailPools& pools, TRandom& random) : pools_(pools), random_(random) {}

  // Fills script (cleared by the caller) with one connection and sets its peer.
  void Make(TSessionScript& script);
  // Summaries with five tokens, for the writer's malformed lines.
  std::vector<std::string> BadSummaries();

 private:
  void MakeIncoming(TSessionScript& s);
  void MakeOutgoing(TSessionScript& s);
  void MakePortScan(TSessionScript& s);
  void MakeProtocolScan(TSessionScript& s);
  void MakeTurn(TSessionScript& s, bool atrn);
  void MakeReversedDelivery(TSessionScript& s);

  void Greeting(TSessionScript& s, bool tarpitting);
  void Hello(TSessionScript& s, bool extended);
  void StartTLS(TSessionScript& s);
  bool Authenticate(TSessionScript& s, std::string_view account);
  // One mail transaction; false when the server refused the sender and the client gives up.
  bool IncomingMessage(TSessionScript& s, bool authenticated);
  void Summary(TSessionScript& s, std::string_view sender, std::string_view result, std::uint32_t messageID,
               bool withID);
  void Quit(TSessionScript& s);

  std::string_view PickSender(bool authenticated);
  std::string_view PickLocalRecipient() { return random_.PickSkewed(pools_.localAddresses); }
  int MessageSize();
  std::uint32_t NewMessageID() { return std::uint32_t(random_.Next() >> 32); }

  const TMailPools& pools_;
  TRandom& random_;
  std::string helo_;
  std::vector<std::string> recipients_;  // accepted recipients of the current message
  std::size_t recipientCount_ = 0;       // used entries of recipients_ (their storage is reused)
  int size_ = 0;
};

}  // namespace kvt
