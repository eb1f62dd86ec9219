/*
 * Writes the lines of one POP3 session into a TSessionScript, using draws from random_ and names
 * from pools_. Make chooses between a rare collector session and an incoming client session. The
 * incoming path runs the greeting and optional STLS/CAPA/AUTH listings, then one or two LogIn
 * attempts, then Mailbox after a success, and then QUIT. sizes_ is shared scratch space: Mailbox
 * and MakeCollector fill it with MessageSize values and read it back, so the STAT totals match the
 * LIST and RETR sizes.
 */
#include "bench/pop3_session_script.h"

#include "core/log_text_codec.h"

namespace kvt {

namespace {
// Lines tagged P use the Peer token and lines tagged S use the System token.
constexpr TLineToken P = TLineToken::Peer;
constexpr TLineToken S = TLineToken::System;
// Made-up passwords: only the Base64 of AUTH PLAIN carries one, as clients send it.
const char* const kPasswords[] = {"secret", "heslo123", "Summer2007", "qwerty", "letmein!", "p4ssw0rd"};
}  // namespace

int TPOP3ScriptMaker::MessageSize() {
  // Most sizes fall between 900 and 30000 bytes. About 12% are multiplied by 3–120, so a draw of
  // 10000 times 50 yields 500000, and the largest possible size is 3600000.
  int size = random_.Between(900, 30000);
  if (random_.Chance(0.12)) size *= random_.Between(3, 120);
  return size;
}

void TPOP3ScriptMaker::Make(TSessionScript& s) {
  if (random_.Chance(0.03)) {
    MakeCollector(s);
    return;
  }
  // 60% of the peers come from the LAN pool and the rest from the outside client pool.
  s.peer = random_.Chance(0.6) ? random_.PickSkewed(pools_.lanIPs) : random_.PickSkewed(pools_.clientIPs);
  // One index serves both localAddresses and localAccounts, which are kept in the same order. This
  // lets 30% of sessions log in with the full address and the rest with the bare account of the
  // same mailbox.
  const std::uint32_t user = random_.Skewed(std::uint32_t(pools_.localAccounts.size()));
  const std::string_view account =
      random_.Chance(0.3) ? pools_.localAddresses[user] : pools_.localAccounts[user];
  s.Add(P, "Connected");
  s.Add(P, ">>> +OK POP3 ", pools_.serverHost, " ready <", random_.Between(1000, 99999), '.',
        random_.Between(1000000, 9999999), '@', pools_.serverHost, '>');
  if (random_.Chance(0.1)) {
    s.Add(P, "<<< STLS");
    s.Add(P, random_.Chance(0.95) ? ">>> +OK Begin TLS negotiation" : ">>> -ERR TLS not available");
  }
  if (random_.Chance(0.03)) {
    s.Add(P, "<<< CAPA");
    s.Add(P, ">>> +OK Capability list follows");
    s.Add(P, ">>> USER");
    s.Add(P, ">>> SASL PLAIN LOGIN NTLM");
    s.Add(P, ">>> .");
  }
  if (random_.Chance(0.02)) {
    s.Add(P, "<<< AUTH");
    s.Add(P, ">>> +OK Supported mechanisms follow");
    s.Add(P, ">>> PLAIN");
    s.Add(P, ">>> LOGIN");
    s.Add(P, ">>> .");
  }
  bool loggedIn = LogIn(s, account);
  // A failed login is retried once in 40% of cases, and the mailbox is listed only after a
  // successful attempt.
  if (!loggedIn && random_.Chance(0.4)) loggedIn = LogIn(s, account);  // one more try
  if (loggedIn) Mailbox(s);
  if (random_.Chance(0.92)) {
    s.Add(P, "<<< QUIT");
    s.Add(P, ">>> +OK ", pools_.serverHost, " POP3 server signing off");
  }
  // Every incoming session ends with "Disconnected", even when QUIT is skipped.
  s.Add(P, "Disconnected");
}

bool TPOP3ScriptMaker::LogIn(TSessionScript& s, std::string_view account) {
  // The outcome is drawn before the method, so both are separate draws. The methods split 70%
  // USER/PASS, 10% APOP, 10% AUTH PLAIN, 9% AUTH LOGIN and 1% NTLM.
  const bool success = random_.Chance(0.92);
  const double method = random_.Unit();
  if (method < 0.70) {
    s.Add(P, "<<< ", random_.Chance(0.05) ? "user " : "USER ", account);
    s.Add(P, ">>> +OK Password required for ", account);
    s.Add(P, "<<< PASS ********");
    s.Add(P, success ? ">>> +OK Mailbox locked and ready" : ">>> -ERR Invalid user name or password");
  } else if (method < 0.80) {
    // The APOP digest is written as four 8-digit hex words, which gives 32 hex characters.
    s.Add(P, "<<< APOP ", account, ' ', THex{std::uint32_t(random_.Next()), 8},
          THex{std::uint32_t(random_.Next()), 8}, THex{std::uint32_t(random_.Next()), 8},
          THex{std::uint32_t(random_.Next()), 8});
    s.Add(P, success ? ">>> +OK Mailbox locked and ready" : ">>> -ERR Authentication failed");
  } else if (method < 0.90) {
    AuthPlain(s, account);
    s.Add(P, success ? ">>> +OK Authentication successful" : ">>> -ERR Authentication failed");
  } else if (method < 0.99) {
    s.Add(P, "<<< AUTH LOGIN");
    s.Add(P, ">>> + VXNlcm5hbWU6");
    s.Add(P, "<<< ", Base64Encode(account, true));
    s.Add(P, ">>> + UGFzc3dvcmQ6");
    s.Add(P, "<<< ********");
    s.Add(P, success ? ">>> +OK Authentication successful" : ">>> -ERR Authentication failed");
  } else {
    AuthNTLM(s, account);
    s.Add(P, success ? ">>> +OK NTLM authentication successful" : ">>> -ERR Authentication failed");
  }
  return success;
}

void TPOP3ScriptMaker::AuthPlain(TSessionScript& s, std::string_view account) {
  // authzid NUL user NUL password; most clients leave the authorization id empty.
  std::string message;
  // In 30% of cases the account is also sent as the authorization id. With "jana" and "qwerty" the
  // message is "jana\0jana\0qwerty"; otherwise it is "\0jana\0qwerty".
  if (random_.Chance(0.3)) message.append(account);
  message.push_back('\0');
  message.append(account);
  message.push_back('\0');
  message.append(random_.Pick(kPasswords));
  s.Add(P, "<<< AUTH PLAIN");
  s.Add(P, ">>> + ");
  s.Add(P, "<<< ", Base64Encode(message, true));
}

void TPOP3ScriptMaker::AuthNTLM(TSessionScript& s, std::string_view account) {
  // An NTLM message: the signature, then fixed-size fields, then domain, user and workstation.
  std::string message("NTLMSSP\0\3\0\0\0", 12);
  message.append(28, '\0');
  message.append("CORP");
  message.push_back('\0');
  // Only the part before '@' is used. When there is no '@', find returns npos and substr keeps the
  // whole account.
  message.append(account.substr(0, account.find('@')));
  message.push_back('\0');
  message.append("WS-0042");
  s.Add(P, "<<< AUTH NTLM");
  s.Add(P, ">>> + TlRMTVNTUAACAAAADAAMADAAAAA1goni");
  s.Add(P, "<<< ", Base64Encode(message, true));
}

void TPOP3ScriptMaker::Mailbox(TSessionScript& s) {
  // Zero messages in 35% of mailboxes, otherwise 1–12. sizes_[0..count) is filled here and then
  // read by LIST and RETR.
  const int count = random_.Chance(0.35) ? 0 : random_.Between(1, 12);
  int total = 0;
  for (int i = 0; i < count; ++i) total += sizes_[i] = MessageSize();
  s.Add(P, "<<< STAT");
  // A rare lock error is still followed by the normal +OK reply.
  if (random_.Chance(0.005)) s.Add(P, ">>> -ERR Mailbox is locked, try again later");
  s.Add(P, ">>> +OK ", count, ' ', total);
  if (random_.Chance(0.5)) {
    s.Add(P, "<<< LIST");
    s.Add(P, ">>> +OK ", count, " messages (", total, " octets)");
    for (int i = 0; i < count; ++i) s.Add(P, ">>> ", i + 1, ' ', sizes_[i]);
    s.Add(P, ">>> .");
  }
  if (random_.Chance(0.3)) {
    s.Add(P, "<<< UIDL");
    s.Add(P, ">>> +OK");
    for (int i = 0; i < count; ++i) s.Add(P, ">>> ", i + 1, ' ', THex{std::uint32_t(random_.Next()), 8});
    s.Add(P, ">>> .");
  }
  // When copies are kept, no DELE is sent for any message in this session.
  const bool keepCopies = random_.Chance(0.3);
  for (int i = 1; i <= count; ++i) {
    if (random_.Chance(0.05)) {
      s.Add(P, "<<< TOP ", i, " 0");
      s.Add(P, ">>> +OK ", random_.Between(400, 3000), " octets");
    }
    s.Add(P, "<<< RETR ", i);
    if (random_.Chance(0.02))
      s.Add(P, ">>> -ERR No such message");
    else
      s.Add(P, ">>> +OK ", sizes_[i - 1], " octets");
    if (!keepCopies) {
      s.Add(P, "<<< DELE ", i);
      if (random_.Chance(0.01))
        s.Add(P, ">>> -ERR Message ", i, " already deleted");
      else
        s.Add(P, ">>> +OK Message ", i, " deleted");
    }
  }
  if (random_.Chance(0.03)) {
    s.Add(P, "<<< NOOP");
    s.Add(P, ">>> +OK");
  }
  if (random_.Chance(0.02)) {
    s.Add(P, "<<< RSET");
    s.Add(P, ">>> +OK Maildrop has ", count, " messages");
  }
  if (random_.Chance(0.01)) {
    s.Add(P, "<<< XTND XMIT");
    s.Add(P, ">>> -ERR Unknown command");
  }
}

// In a collector session the server acts as the client, so its own commands are marked ">>>" and
// the remote replies "<<<", the reverse of Make. domainIndex selects both the domain and its mxIPs
// entry.
void TPOP3ScriptMaker::MakeCollector(TSessionScript& s) {
  const std::uint32_t domainIndex = random_.Skewed(std::uint32_t(pools_.remoteDomains.size()));
  const std::string& domain = pools_.remoteDomains[domainIndex];
  const std::string& remoteAccount = random_.Pick(pools_.remoteAddresses);
  s.peer = pools_.mxIPs[domainIndex];
  s.Add(S, "Client session collecting ", remoteAccount);
  s.Add(P, "Client session to pop3.", domain);
  if (random_.Chance(0.05)) {
    // 5% of connections are refused, and the script ends at this point without a login.
    s.Add(P, "Could not connect to pop3.", domain, " [", s.peer, "]:110 - connection refused");
    s.Add(P, "Disconnected");
    return;
  }
  s.Add(P, "Connected to ", s.peer, ":110");
  s.Add(P, "<<< +OK POP3 server ready");
  s.Add(P, ">>> USER ", remoteAccount);
  s.Add(P, "<<< +OK");
  s.Add(P, ">>> PASS ********");
  if (random_.Chance(0.05)) {
    // 5% of logins fail, and the session then goes straight to QUIT without STAT.
    s.Add(P, "<<< -ERR [AUTH] Authentication failed.");
  } else {
    s.Add(P, "<<< +OK Logged in.");
    // Zero messages half of the time, otherwise 1–6; every message is retrieved and then deleted.
    const int count = random_.Chance(0.5) ? 0 : random_.Between(1, 6);
    int total = 0;
    for (int i = 0; i < count; ++i) total += sizes_[i] = MessageSize();
    s.Add(P, ">>> STAT");
    s.Add(P, "<<< +OK ", count, ' ', total);
    for (int i = 1; i <= count; ++i) {
      s.Add(P, ">>> RETR ", i);
      s.Add(P, "<<< +OK ", sizes_[i - 1], " octets");
      s.Add(P, ">>> DELE ", i);
      s.Add(P, "<<< +OK Marked to be deleted.");
    }
  }
  s.Add(P, ">>> QUIT");
  s.Add(P, "<<< +OK Logging out.");
  s.Add(P, "Disconnected");
}

}  // namespace kvt
