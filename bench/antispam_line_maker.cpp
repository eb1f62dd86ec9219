/*
 * Generates synthetic anti-spam filter log lines from a shared random source and shared address
 * pools. Make either emits a bare system note or decides once whether the line is spam. It then
 * builds the id, recipient, sender, score, optional reason list and action from that choice, so
 * scores, reasons and actions follow the spam flag. AppendDecimal writes values given in
 * hundredths, and AppendReasons assembles the comma-separated reason list.
 */
#include "bench/antispam_line_maker.h"

#include <charconv>

#include "bench/session_script.h"

namespace kvt {

namespace {
const char* const kSystemNotes[] = {"Bayes database saved", "Static filter rules reloaded",
                                    "Spam queue processed", "Anti-spam engine started",
                                    "Challenge response queue purged"};
const char* const kSpamActions[] = {"Reject", "Delete", "Quarantine", "Mark as spam", "Forward to spam"};
const char* const kCharsets[] = {"koi8-r", "gb2312", "big5", "windows-1251", "iso-2022-jp", "euc-kr"};
const char* const kBodyWords[] = {"viagra", "casino", "mortgage", "replica", "lottery", "pharmacy"};
const char* const kBypasses[] = {"whitelist", "trusted-ip", "auth", "size", "local"};
}  // namespace

// Writes hundredths/100, then '.' or ',' and two digits. A whole value may drop its fraction on a
// draw: 1250 gives "12,50", and 1200 gives "12" or "12,00".
void TAntiSpamLineMaker::AppendDecimal(std::string& text, int hundredths, bool comma) {
  char buf[16];
  text.append(buf, std::to_chars(buf, buf + sizeof buf, hundredths / 100).ptr);
  if (hundredths % 100 == 0 && random_.Chance(0.5)) return;
  text.push_back(comma ? ',' : '.');
  text.push_back(char('0' + hundredths / 10 % 10));
  text.push_back(char('0' + hundredths % 10));
}

bool TAntiSpamLineMaker::Make(std::string& text) {
  text.clear();
  if (random_.Chance(0.015)) {
    text.append(random_.Pick(kSystemNotes));
    return true;
  }
  // Drawn once, this flag steers the sender pool, score range, reason items and action alike.
  const bool spam = random_.Chance(0.35);
  if (random_.Chance(0.9)) {
    AppendHex(text, std::uint32_t(random_.Next() >> 32), 8);
    text.push_back(' ');
  }
  text.append("'<").append(random_.PickSkewed(pools_.localAddresses)).append(">' '<");
  // When this draw fails, no sender is written and the line shows '<>'.
  if (!random_.Chance(0.03))
    text.append(spam ? random_.Pick(pools_.spamAddresses) : random_.PickSkewed(pools_.remoteAddresses));
  text.append(">' score ");
  AppendDecimal(text, spam ? random_.Between(500, 3000) : random_.Between(0, 499), !random_.Chance(0.2));
  if (random_.Chance(0.9)) AppendReasons(text, spam);
  text.append(" action ");
  text.append(spam ? random_.Pick(kSpamActions) : "Accept");
  // Only system notes count as the server's own lines.
  return false;
}

void TAntiSpamLineMaker::AppendReasons(std::string& text, bool spam) {
  text.append(" reason [");
  const std::size_t start = text.size();
  // Puts a comma before every entry but the first; start marks where the list began.
  const auto item = [&](const char* name, const char* value = "") {
    if (text.size() > start) text.push_back(',');
    text.append(name).append(value);
  };
  const bool comma = !random_.Chance(0.1);
  if (random_.Chance(0.7)) {
    item(random_.Chance(0.05) ? "bayes=" : "BAYES=");
    AppendDecimal(text, spam ? random_.Between(80, 100) : random_.Between(0, 40), comma);
  }
  if (random_.Chance(0.35)) {
    item("SPAMASSASSIN=");
    AppendDecimal(text, spam ? random_.Between(500, 2500) : random_.Between(0, 400), comma);
  }
  if (spam && random_.Chance(0.2)) item("BODY=", random_.Pick(kBodyWords));
  if (random_.Chance(spam ? 0.12 : 0.02)) item("CHARSET=", random_.Pick(kCharsets));
  if (!spam && random_.Chance(0.08)) item("BYPASS=", random_.Pick(kBypasses));
  if (random_.Chance(0.06)) item("bw");
  if (random_.Chance(0.04)) item("ContentFilter");
  if (random_.Chance(0.04)) item("StaticFilter");
  if (random_.Chance(0.02)) item("ChallengeResponse");
  if (spam && random_.Chance(0.25)) item("HASH");
  if (random_.Chance(0.05)) item("DNSBL=zen.spamhaus.org");
  if (random_.Chance(0.04)) item("SPF=softfail");
  // No draw added an item, so a BAYES entry is forced; every reason list thus has at least one
  // entry.
  if (text.size() == start) {
    item("BAYES=");
    AppendDecimal(text, random_.Between(0, 100), comma);
  }
  text.push_back(']');
}

}  // namespace kvt
