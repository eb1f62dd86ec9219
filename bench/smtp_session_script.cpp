/*
 * Renders SMTP connections into a session script, one kind per call of Make: port and protocol
 * scans, incoming sessions with optional TLS, log-in and several messages, outgoing client
 * sessions to a remote MX, and ETRN/ATRN turns that reverse the roles. The steps share per-message
 * state in members: helo_ holds the client's greeting name, size_ the message size, and
 * recipients_ with recipientCount_ the accepted recipients, and each must be set before Summary
 * writes the "***" line that reads them. Every reply is chosen by a random draw against fixed
 * cut-offs, so the outcomes occur in the proportions those thresholds give.
 */
#include "bench/smtp_session_script.h"

#include "core/log_text_codec.h"

namespace kvt {

namespace {
// Short names for the two line tokens; only the opening line of an outgoing client session uses S.
constexpr TLineToken P = TLineToken::Peer;
constexpr TLineToken S = TLineToken::System;

// The part before '@'; an address without '@' comes back whole, because find returns npos.
std::string_view AccountOf(std::string_view address) { return address.substr(0, address.find('@')); }
}  // namespace

void TSMTPScriptMaker::Make(TSessionScript& s) {
  // The cut-offs give 5% port scans, 5% protocol scans, 22% outgoing sessions, 1% ETRN turns and
  // 67% incoming sessions.
  const double kind = random_.Unit();
  if (kind < 0.05)
    MakePortScan(s);
  else if (kind < 0.10)
    MakeProtocolScan(s);
  else if (kind < 0.32)
    MakeOutgoing(s);
  else if (kind < 0.33)
    MakeTurn(s, false);
  else
    MakeIncoming(s);
}

std::vector<std::string> TSMTPScriptMaker::BadSummaries() {
  std::vector<std::string> result;
  // Sixteen one-recipient summary texts ending in OK, returned to the caller instead of being
  // added to a script; unlike Summary they carry no elapsed field.
  for (int i = 0; i < 16; ++i)
    result.push_back("*** <" + random_.PickSkewed(pools_.remoteAddresses) + "> <" +
                     random_.PickSkewed(pools_.localAddresses) + "> 1 " + std::to_string(MessageSize()) +
                     " OK");
  return result;
}

void TSMTPScriptMaker::MakeIncoming(TSessionScript& s) {
  // A fifth of incoming sessions log in, and 70% of those come from a LAN address; all the others
  // come from the client pool.
  const bool authenticated = random_.Chance(0.2);
  s.peer = authenticated && random_.Chance(0.7) ? random_.PickSkewed(pools_.lanIPs)
                                                : random_.PickSkewed(pools_.clientIPs);
  s.Add(P, "Connected");
  // Only sessions that do not log in can see the tarpitting banner, at 1%.
  Greeting(s, !authenticated && random_.Chance(0.01));
  if (authenticated) {
    helo_ = random_.Chance(0.5) ? "[" + s.peer + "]" : "ws-" + std::to_string(random_.Between(1, 150));
  } else {
    helo_ = random_.PickSkewed(pools_.remoteHelos);
  }
  const bool extended = random_.Chance(0.8);
  Hello(s, extended);
  // TLS is tried only after EHLO: by half of the logged-in sessions and by 12% of the others.
  if (extended && random_.Chance(authenticated ? 0.5 : 0.12)) StartTLS(s);
  if (authenticated) {
    const std::string_view account = random_.PickSkewed(pools_.localAccounts);
    bool loggedIn = Authenticate(s, account);
    // A failed log-in is retried once, at 50%; a session that stays logged out ends with QUIT and
    // sends no mail.
    if (!loggedIn && random_.Chance(0.5)) loggedIn = Authenticate(s, account);  // one more try
    if (!loggedIn) {
      Quit(s);
      return;
    }
    // 2% of logged-in sessions turn into ATRN, which keeps this peer and helo_ and takes the place
    // of the mail exchange.
    if (random_.Chance(0.02)) {
      MakeTurn(s, true);
      return;
    }
  }
  // One message 85% of the time, otherwise two to four; the loop stops early once IncomingMessage
  // reports that the client gave up.
  const int messages = random_.Chance(0.85) ? 1 : random_.Between(2, 4);
  for (int i = 0; i < messages; ++i) {
    if (!IncomingMessage(s, authenticated)) break;
    if (random_.Chance(0.03)) {
      s.Add(P, "<<< NOOP");
      s.Add(P, ">>> 250 2.0.0 OK");
    }
  }
  // 10% of sessions drop without QUIT.
  if (random_.Chance(0.9))
    Quit(s);
  else
    s.Add(P, "Disconnected");
}

void TSMTPScriptMaker::Greeting(TSessionScript& s, bool tarpitting) {
  // The tarpitting banner is a single "220-" continuation line, with no closing 220 line after it.
  if (tarpitting)
    s.Add(P, ">>> 220-", pools_.serverHost, " ESMTP; Tarpitting active, please wait");
  else
    s.Add(P, ">>> 220 ", pools_.serverHost, " ESMTP Orlix Mail Server ready");
}

void TSMTPScriptMaker::Hello(TSessionScript& s, bool extended) {
  if (!extended) {
    s.Add(P, "<<< ", random_.Chance(0.05) ? "helo " : "HELO ", helo_);
    s.Add(P, ">>> 250 ", pools_.serverHost, " Hello ", helo_, " [", s.peer, "]");
    return;
  }
  // Lower-case verbs appear in 5% of greetings; the last capability has a space after its code,
  // which closes the multi-line reply.
  s.Add(P, "<<< ", random_.Chance(0.05) ? "ehlo " : "EHLO ", helo_);
  s.Add(P, ">>> 250-", pools_.serverHost, " Hello ", helo_, " [", s.peer, "]");
  s.Add(P, ">>> 250-SIZE 31457280");
  s.Add(P, ">>> 250-AUTH LOGIN PLAIN CRAM-MD5");
  s.Add(P, ">>> 250-STARTTLS");
  s.Add(P, ">>> 250 ETRN");
}

void TSMTPScriptMaker::StartTLS(TSessionScript& s) {
  s.Add(P, "<<< STARTTLS");
  // After a successful STARTTLS the client greets again, and the new capability list holds only
  // AUTH.
  if (random_.Chance(0.95)) {
    s.Add(P, ">>> 220 2.0.0 Ready to start TLS");
    s.Add(P, "<<< EHLO ", helo_);
    s.Add(P, ">>> 250-", pools_.serverHost, " Hello ", helo_, " [", s.peer, "]");
    s.Add(P, ">>> 250 AUTH LOGIN PLAIN CRAM-MD5");
  } else {
    s.Add(P, ">>> 454 4.7.0 TLS not available due to temporary reason");
  }
}

bool TSMTPScriptMaker::Authenticate(TSessionScript& s, std::string_view account) {
  // Passwords are never written out: the server logs them masked.
  switch (random_.Below(10)) {
    case 0: {
      s.Add(P, "<<< AUTH CRAM-MD5");
      s.Add(
          P, ">>> 334 ",
          Base64Encode("<" + std::to_string(random_.Next() % 100000) + "@" + pools_.serverHost + ">", true));
      std::string response(account);
      response.push_back(' ');
      // The response is the account, a space and 32 hex digits taken from four random words, all
      // Base64-encoded.
      for (int i = 0; i < 4; ++i) AppendHex(response, std::uint32_t(random_.Next()), 8);  // the digest
      s.Add(P, "<<< ", Base64Encode(response, true));
      break;
    }
    case 1:
    case 2:
    case 3:
      s.Add(P, "<<< AUTH PLAIN");
      s.Add(P, ">>> 334 ");
      s.Add(P, "<<< ************");
      break;
    default:
      s.Add(P, "<<< AUTH LOGIN");
      s.Add(P, ">>> 334 VXNlcm5hbWU6");
      s.Add(P, "<<< ", Base64Encode(account, true));
      s.Add(P, ">>> 334 UGFzc3dvcmQ6");
      s.Add(P, "<<< ********");
      break;
  }
  // Every mechanism succeeds with the same 93% chance, whatever the account.
  if (random_.Chance(0.93)) {
    s.Add(P, ">>> 235 2.7.0 Authentication successful");
    return true;
  }
  s.Add(P, ">>> 535 5.7.8 Authentication failed");
  return false;
}

std::string_view TSMTPScriptMaker::PickSender(bool authenticated) {
  if (authenticated) return random_.PickSkewed(pools_.localAddresses);
  const double r = random_.Unit();
  // Cut-offs: 6% empty sender, 0.5% a bare "@", 15.5% a spam address, and the rest a remote
  // address; logged-in clients always use a local address.
  if (r < 0.06) return "";  // bounces
  if (r < 0.065) return "@";
  if (r < 0.22) return random_.Pick(pools_.spamAddresses);
  return random_.PickSkewed(pools_.remoteAddresses);
}

int TSMTPScriptMaker::MessageSize() {
  int size = random_.Between(600, 40000);
  // Usually 600 to 40000 bytes; 15% of sizes are multiplied by 3 to 150, so they reach 6,000,000
  // and still fit an int.
  if (random_.Chance(0.15)) size *= random_.Between(3, 150);
  return size;
}

// Returns whether the client goes on to another message: false after a DNSBL refusal, true at 30%
// after a bad sender domain, at 50% when no recipient was accepted, and always once DATA was sent.
bool TSMTPScriptMaker::IncomingMessage(TSessionScript& s, bool authenticated) {
  const std::string_view sender = PickSender(authenticated);
  size_ = MessageSize();
  const char* verb = random_.Chance(0.04) ? "mail from:" : "MAIL FROM:";
  // 85% of MAIL commands declare SIZE, and 30% of those also add BODY=8BITMIME.
  if (random_.Chance(0.85))
    s.Add(P, "<<< ", verb, '<', sender, "> SIZE=", size_, random_.Chance(0.3) ? " BODY=8BITMIME" : "");
  else
    s.Add(P, "<<< ", verb, '<', sender, '>');

  // Logged-in senders draw 1.0 and so pass both checks; the others meet a 3% DNSBL refusal and a
  // 1.5% unknown-domain refusal.
  const double senderCheck = authenticated ? 1.0 : random_.Unit();
  if (senderCheck < 0.03) {
    s.Add(P, ">>> 554 5.7.1 Rejected, ", s.peer, " listed in DNSBL ",
          random_.PickSkewed(TMailPools::DNSBLZones()));
    return false;
  }
  if (senderCheck < 0.045) {
    s.Add(P, ">>> 550 5.1.8 <", sender, ">... Sender domain must exist");
    return random_.Chance(0.3);
  }
  s.Add(P, ">>> 250 2.1.0 <", sender, ">... Sender ok");

  // recipients_ keeps its strings from one message to the next; recipientCount_ counts this
  // message's accepted recipients, and the vector grows only when it is too short.
  recipientCount_ = 0;
  const int wanted = random_.Chance(0.72) ? 1 : random_.Between(2, 5);
  for (int i = 0; i < wanted; ++i) {
    // Logged-in clients address 60% of their recipients to remote domains, the others only 6%.
    const bool remote = authenticated ? random_.Chance(0.6) : random_.Chance(0.06);
    const std::string_view recipient =
        remote ? std::string_view(random_.PickSkewed(pools_.remoteAddresses)) : PickLocalRecipient();
    s.Add(P, "<<< ", random_.Chance(0.04) ? "rcpt to:" : "RCPT TO:", '<', recipient, '>');
    bool accepted = true;
    // For logged-in clients reply is 0.0, so each of their recipients gets 250. For the others a
    // remote recipient is always refused as relaying, and a local one gets 86% ok, 6% unknown,
    // 2.5% catch-all, 2.5% forward, 2% access denied and 1% tarpit.
    const double reply = authenticated ? 0.0 : random_.Unit();
    if (!authenticated && remote) {
      s.Add(P, ">>> 550 5.7.1 <", recipient, ">... we do not relay");
      accepted = false;
    } else if (reply < 0.86) {
      s.Add(P, ">>> 250 2.1.5 <", recipient, ">... Recipient ok");
    } else if (reply < 0.92) {
      s.Add(P, ">>> 550 5.1.1 <", recipient, ">... User unknown, rejecting");
      accepted = false;
    } else if (reply < 0.945) {
      s.Add(P, ">>> 250 2.1.5 <", recipient, ">... User unknown, delivered to catch-all mailbox");
    } else if (reply < 0.97) {
      s.Add(P, ">>> 251 2.1.5 <", recipient, ">... User not local; will forward to <",
            random_.PickSkewed(pools_.remoteAddresses), '>');
    } else if (reply < 0.99) {
      s.Add(P, ">>> 550 5.7.1 <", recipient, ">... Access not allowed");
      accepted = false;
    } else {
      s.Add(P, ">>> 451 4.7.1 Tarpitting active, try again later");
      accepted = false;
    }
    // The catch-all and forward replies also count as accepted.
    if (accepted) {
      if (recipients_.size() <= recipientCount_) recipients_.emplace_back();
      recipients_[recipientCount_++].assign(recipient);
    }
  }
  // With no accepted recipient, neither DATA nor a summary line is written.
  if (recipientCount_ == 0) {
    if (random_.Chance(0.5)) {
      s.Add(P, "<<< RSET");
      s.Add(P, ">>> 250 2.0.0 Reset state");
    }
    return random_.Chance(0.5);
  }

  s.Add(P, "<<< DATA");
  s.Add(P, ">>> 354 Start mail input; end with <CRLF>.<CRLF>");
  const std::uint32_t id = NewMessageID();
  // Cut-offs: 1.5% virus, 3% spam, 1% filter deletion, 0.5% content filter, 0.5% too large and
  // 0.5% write error; of the accepted rest, 0.5% are summarised as WARNING and 92.5% as OK.
  const double outcome = random_.Unit();
  if (outcome < 0.015) {
    const std::string& virus = random_.PickSkewed(TMailPools::VirusNames());
    if (random_.Chance(0.5))
      s.Add(P, "AV ", virus);
    else
      s.Add(P, "ANTIVIRUS : ", virus, " - Virus found in '", random_.Pick(TMailPools::AttachmentNames()),
            "'");
    if (random_.Chance(0.6)) s.Add(P, "Message deleted by filter");
    s.Add(P, ">>> 550 5.7.1 Message rejected, virus ", virus, " found");
    Summary(s, sender, "ANTI-VIRUS", id, random_.Chance(0.5));
  } else if (outcome < 0.045) {
    const int score = random_.Between(800, 3000);
    // The score is written with two decimals after a comma: 1205 gives "12,05", and TPadded keeps
    // the leading zero.
    s.Add(P, ">>> 554 5.7.1 Message refused by spam rejection (score ", score / 100, ',',
          TPadded{score % 100, 2}, ')');
    Summary(s, sender, "SPAM", id, random_.Chance(0.5));
  } else if (outcome < 0.055) {
    s.Add(P, "Message deleted by filter ", random_.PickSkewed(TMailPools::FilterNames()));
    s.Add(P, ">>> 250 2.6.0 ", THex{id, 8}, " Message accepted for delivery");
    Summary(s, sender, "FILTER", id, true);
  } else if (outcome < 0.06) {
    s.Add(P, ">>> 250 2.6.0 ", THex{id, 8}, " Message accepted for delivery");
    Summary(s, sender, "CONTENT-FILTER", id, true);
  } else if (outcome < 0.065) {
    s.Add(P, ">>> 552 5.3.4 Message size exceeds fixed maximum message size");
    Summary(s, sender, "TOO-DATA", id, false);
  } else if (outcome < 0.07) {
    s.Add(P, ">>> 451 4.3.0 Error writing message, try again later");
    Summary(s, sender, "ERROR", id, false);
  } else {
    s.Add(P, ">>> 250 2.6.0 ", THex{id, 8}, " Message accepted for delivery");
    Summary(s, sender, outcome < 0.075 ? "WARNING" : "OK", id, random_.Chance(0.9));
  }
  if (random_.Chance(0.08)) {
    s.Add(P, "<<< RSET");
    s.Add(P, ">>> 250 2.0.0 Reset state");
  }
  return true;
}

void TSMTPScriptMaker::Summary(TSessionScript& s, std::string_view sender, std::string_view result,
                               std::uint32_t messageID, bool withID) {
  // *** <sender> <recipients> <count> <size> <elapsed> <result> [<message id>]
  const int seconds = random_.Between(0, 40);
  // One or two recipients are listed in full; three or more show the first two, ",..." and the
  // count, so four give "<a>,<b>,... 4". Callers set recipientCount_ to at least one and fill
  // recipients_ that far first.
  switch (recipientCount_) {
    case 1:
      s.Add(P, "*** <", sender, "> <", recipients_[0], "> 1 ", size_, " 00:00:", TPadded{seconds, 2}, ' ',
            result);
      break;
    case 2:
      s.Add(P, "*** <", sender, "> <", recipients_[0], ">,<", recipients_[1], "> 2 ", size_,
            " 00:00:", TPadded{seconds, 2}, ' ', result);
      break;
    default:
      s.Add(P, "*** <", sender, "> <", recipients_[0], ">,<", recipients_[1], ">,... ", int(recipientCount_),
            ' ', size_, " 00:00:", TPadded{seconds, 2}, ' ', result);
      break;
  }
  if (withID) {
    // The summary was rendered as one line; append the id to it.
    s.AppendToLastLine(' ', THex{messageID, 8});
  }
}

void TSMTPScriptMaker::Quit(TSessionScript& s) {
  s.Add(P, "<<< QUIT");
  s.Add(P, ">>> 221 2.0.0 ", pools_.serverHost, " closing connection");
  s.Add(P, "Disconnected");
}

void TSMTPScriptMaker::MakeOutgoing(TSessionScript& s) {
  // One skewed index picks both the domain and its MX address, so mxIPs must be at least as long
  // as remoteDomains and in step with it.
  const std::uint32_t domainIndex = random_.Skewed(std::uint32_t(pools_.remoteDomains.size()));
  const std::string& domain = pools_.remoteDomains[domainIndex];
  s.peer = pools_.mxIPs[domainIndex];
  const std::uint32_t id = NewMessageID();
  const double from = random_.Unit();
  // Sender: 5% empty, 15% a remote address and 80% a local one.
  const std::string_view sender = from < 0.05  ? std::string_view()
                                  : from < 0.2 ? std::string_view(random_.PickSkewed(pools_.remoteAddresses))
                                               : PickLocalRecipient();
  size_ = MessageSize();
  recipientCount_ = random_.Chance(0.8) ? 1 : std::size_t(random_.Between(2, 3));
  for (std::size_t i = 0; i < recipientCount_; ++i) {
    if (recipients_.size() <= i) recipients_.emplace_back();
    // Each recipient is the account part of a random remote address placed on the chosen domain,
    // so every recipient shares this one MX.
    recipients_[i].assign(AccountOf(random_.Pick(pools_.remoteAddresses))).append("@").append(domain);
  }
  const int mx = random_.Between(1, 2);

  // Here the server is the client, so "<<<" lines carry the remote's replies and ">>>" lines the
  // server's commands; the opening line is the server's own and gets the SYSTEM token.
  s.Add(S, "Client session message id ", THex{id, 8}, " for ", domain);
  s.Add(P, "Client session to mx", mx, '.', domain);
  // A 5% connect timeout still writes a summary: WARNING 70% of the time, ERROR otherwise.
  if (random_.Chance(0.05)) {
    s.Add(P, "Could not connect to mx", mx, '.', domain, " [", s.peer, "]:25 - connection timed out");
    Summary(s, sender, random_.Chance(0.7) ? "WARNING" : "ERROR", id, true);
    s.Add(P, "Disconnected");
    return;
  }
  s.Add(P, "Connected to ", s.peer, ":25");
  s.Add(P, "<<< 220 mx", mx, '.', domain, " ESMTP ready");
  s.Add(P, ">>> EHLO ", pools_.serverHost);
  s.Add(P, "<<< 250-mx", mx, '.', domain, " Hello ", pools_.serverHost);
  s.Add(P, "<<< 250-PIPELINING");
  s.Add(P, "<<< 250-SIZE 52428800");
  // STARTTLS is offered in 30% of sessions and then always tried; a 5% refusal lets the session go
  // on without it.
  const bool tls = random_.Chance(0.3);
  if (tls) s.Add(P, "<<< 250-STARTTLS");
  s.Add(P, "<<< 250 8BITMIME");
  if (tls) {
    s.Add(P, ">>> STARTTLS");
    if (random_.Chance(0.95)) {
      s.Add(P, "<<< 220 2.0.0 Ready to start TLS");
      s.Add(P, ">>> EHLO ", pools_.serverHost);
      s.Add(P, "<<< 250 mx", mx, '.', domain, " Hello ", pools_.serverHost);
    } else {
      s.Add(P, "<<< 454 4.7.0 TLS not available");
    }
  }
  // 3% of sessions log in as the relay account of the first local domain; 10% of those fail and
  // end with an ERROR summary.
  if (random_.Chance(0.03)) {
    s.Add(P, ">>> AUTH LOGIN");
    s.Add(P, "<<< 334 VXNlcm5hbWU6");
    s.Add(P, ">>> ", Base64Encode("relay@" + pools_.localDomains.front(), true));
    s.Add(P, "<<< 334 UGFzc3dvcmQ6");
    s.Add(P, ">>> ********");
    if (random_.Chance(0.1)) {
      s.Add(P, "<<< 535 5.7.8 Authentication failed");
      s.Add(P, ">>> QUIT");
      s.Add(P, "<<< 221 2.0.0 Bye");
      Summary(s, sender, "ERROR", id, true);
      s.Add(P, "Disconnected");
      return;
    }
    s.Add(P, "<<< 235 2.7.0 Authentication successful");
  }
  s.Add(P, ">>> MAIL FROM:<", sender, "> SIZE=", size_);
  s.Add(P, "<<< 250 2.1.0 Ok");
  // delivered counts 250 replies and deferred counts 452 replies; every other reply is a permanent
  // refusal.
  int delivered = 0;
  int deferred = 0;
  for (std::size_t i = 0; i < recipientCount_; ++i) {
    s.Add(P, ">>> RCPT TO:<", recipients_[i], '>');
    const double reply = random_.Unit();
    if (reply < 0.93) {
      s.Add(P, "<<< 250 2.1.5 Ok");
      ++delivered;
    } else if (reply < 0.96) {
      s.Add(P, "<<< 550 5.1.1 <", recipients_[i], ">: User unknown; rejecting");
    } else if (reply < 0.98) {
      s.Add(P, "<<< 452 4.2.2 Mailbox full");
      ++deferred;
    } else if (reply < 0.99) {
      s.Add(P, "<<< 550 5.7.1 <", recipients_[i], ">... we do not relay");
    } else {
      s.Add(P, "<<< 550 5.1.1 <", recipients_[i],
            ">: Recipient address rejected: User unknown in virtual mailbox table");
    }
  }
  // DATA is sent only when at least one recipient was accepted.
  if (delivered > 0) {
    s.Add(P, ">>> DATA");
    s.Add(P, "<<< 354 End data with <CR><LF>.<CR><LF>");
    s.Add(P, "<<< 250 2.0.0 Ok: queued as ", THex{std::uint32_t(random_.Next()), 8});
  }
  s.Add(P, ">>> QUIT");
  s.Add(P, "<<< 221 2.0.0 Bye");
  // OK if anything was delivered; otherwise WARNING when a recipient was deferred, else ERROR.
  Summary(s, sender, delivered == 0 ? (deferred > 0 ? "WARNING" : "ERROR") : "OK", id, random_.Chance(0.95));
  s.Add(P, "Disconnected");
}

void TSMTPScriptMaker::MakePortScan(TSessionScript& s) {
  // 70% of scanners come from the client pool and the rest from a random public address; 40%
  // disconnect before any banner.
  s.peer = random_.Chance(0.7) ? random_.PickSkewed(pools_.clientIPs) : RandomPublicIP(random_);
  s.Add(P, "Connected");
  if (random_.Chance(0.6)) Greeting(s, false);
  s.Add(P, "Disconnected");
}

void TSMTPScriptMaker::MakeProtocolScan(TSessionScript& s) {
  s.peer = random_.Chance(0.7) ? random_.PickSkewed(pools_.clientIPs) : RandomPublicIP(random_);
  helo_ = random_.PickSkewed(pools_.remoteHelos);
  s.Add(P, "Connected");
  Greeting(s, false);
  // Below 0.4 comes a plain HELO and then an optional NOOP and QUIT; from 0.4 to 0.6 STARTTLS and
  // then silence; from 0.6 to 0.85 one to three failed AUTH LOGIN tries; above that a VRFY. Every
  // variant except the first uses EHLO.
  const double variant = random_.Unit();
  Hello(s, variant >= 0.4);
  if (variant < 0.4) {
    if (random_.Chance(0.5)) {
      s.Add(P, "<<< NOOP");
      s.Add(P, ">>> 250 2.0.0 OK");
    }
    if (random_.Chance(0.5)) {
      s.Add(P, "<<< QUIT");
      s.Add(P, ">>> 221 2.0.0 ", pools_.serverHost, " closing connection");
    }
  } else if (variant < 0.6) {
    s.Add(P, "<<< STARTTLS");
    s.Add(P, ">>> 220 2.0.0 Ready to start TLS");
  } else if (variant < 0.85) {
    // Password guessing.
    for (int i = random_.Between(1, 3); i > 0; --i) {
      s.Add(P, "<<< AUTH LOGIN");
      s.Add(P, ">>> 334 VXNlcm5hbWU6");
      s.Add(P, "<<< ", Base64Encode(random_.Pick(pools_.localAccounts), true));
      s.Add(P, ">>> 334 UGFzc3dvcmQ6");
      s.Add(P, "<<< ********");
      s.Add(P, ">>> 535 5.7.8 Authentication failed");
    }
  } else {
    s.Add(P, "<<< VRFY ", random_.Pick(pools_.localAccounts));
    s.Add(P, ">>> 252 2.5.2 Cannot VRFY user");
  }
  s.Add(P, "Disconnected");
}

void TSMTPScriptMaker::MakeTurn(TSessionScript& s, bool atrn) {
  // ATRN continues a logged-in incoming session and keeps its peer and helo_; ETRN opens its own
  // connection from a secondary MX. In both cases 60% find no queued mail and quit.
  const std::string& domain = random_.Pick(pools_.localDomains);
  if (atrn) {
    s.Add(P, "<<< ATRN ", domain);
  } else {
    // A secondary MX asking for its queue.
    s.peer = random_.PickSkewed(pools_.clientIPs);
    helo_ = random_.PickSkewed(pools_.remoteHelos);
    s.Add(P, "Connected");
    Greeting(s, false);
    Hello(s, true);
    s.Add(P, "<<< ETRN ", random_.Chance(0.5) ? "@" : "", domain);
  }
  if (random_.Chance(0.6)) {
    // ATRN and ETRN report no mail with different codes, 453 and 458.
    s.Add(P, atrn ? ">>> 453 4.3.4 You have no mail" : ">>> 458 4.5.4 You have no mail");
    Quit(s);
    return;
  }
  s.Add(P, ">>> 250 2.0.0 OK now reversing connection");
  MakeReversedDelivery(s);
}

void TSMTPScriptMaker::MakeReversedDelivery(TSessionScript& s) {
  // The roles are reversed: the peer now listens and the server delivers the queued mail.
  s.Add(P, "<<< 220 ", helo_, " ESMTP ready");
  s.Add(P, ">>> EHLO ", pools_.serverHost);
  s.Add(P, "<<< 250 ", helo_, " Hello ", pools_.serverHost);
  for (int i = random_.Between(1, 3); i > 0; --i) {
    const std::string_view sender = PickSender(false);
    size_ = MessageSize();
    // Each queued message has one local recipient, and recipients_[0] is created if the vector has
    // never been filled.
    recipientCount_ = 1;
    if (recipients_.empty()) recipients_.emplace_back();
    recipients_[0].assign(PickLocalRecipient());
    s.Add(P, ">>> MAIL FROM:<", sender, "> SIZE=", size_);
    s.Add(P, "<<< 250 2.1.0 Ok");
    s.Add(P, ">>> RCPT TO:<", recipients_[0], '>');
    s.Add(P, "<<< 250 2.1.5 Ok");
    s.Add(P, ">>> DATA");
    s.Add(P, "<<< 354 Go ahead");
    s.Add(P, "<<< 250 2.0.0 Ok");
    // Every reversed delivery is summarised as OK, with a fresh message id.
    Summary(s, sender, "OK", NewMessageID(), true);
  }
  s.Add(P, ">>> QUIT");
  s.Add(P, "<<< 221 2.0.0 Bye");
  s.Add(P, "Disconnected");
}

}  // namespace kvt
