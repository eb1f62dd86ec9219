#pragma once

#include <string>
#include <string_view>

#include "bench/generator_random.h"
#include "bench/mail_pools.h"
#include "bench/session_script.h"

namespace kvt {

// Renders whole POP3 connections as the mail server logs them: log-in by USER/PASS, APOP and
// AUTH (PLAIN with NUL-separated authorization id, user and password; LOGIN; NTLM), failed
// log-ins, STLS, STAT, LIST, UIDL, RETR and TOP with their octet counts, DELE, RSET, NOOP, QUIT
// and "-ERR" answers, plus the server's own client sessions that collect remote mailboxes.
// Commands carry the 4-character direction marker ("<<< " received, ">>> " sent).
class TPOP3ScriptMaker {
 public:
  TPOP3ScriptMaker(const TMailPools& pools, TRandom& random) : pools_(pools), random_(random) {}

  // Fills script (cleared by the caller) with one connection and sets its peer.
  void Make(TSessionScript& script);

 private:
  void MakeCollector(TSessionScript& s);
  bool LogIn(TSessionScript& s, std::string_view account);
  void AuthPlain(TSessionScript& s, std::string_view account);
  void AuthNTLM(TSessionScript& s, std::string_view account);
  void Mailbox(TSessionScript& s);
  int MessageSize();

  const TMailPools& pools_;
  TRandom& random_;
  int sizes_[16] = {};
};

}  // namespace kvt
