/*
 * Maps SMTP and POP3 result codes to the words the report shows: a linear exact-match search over
 * a fixed table for SMTP, and a single comparison for POP3.
 */
#include "importer/report_code_texts.h"

namespace kvt {

QString SMTPResultText(const QString& code) {
  struct TCodeText {
    const char* code;
    const char* text;
  };
  static const TCodeText kTexts[] = {
      {"TARP", "Tarpitting"},       {"ANA", "Access Not Allowed"},
      {"UNK", "User Unknown"},      {"SDME", "Sender Domain Must Exists"},
      {"AV", "Anti-Virus"},         {"AS", "Anti-Spam"},
      {"DNSBL", "DNS Black List"},  {"DBF", "Deleted by Filters"},
      {"SCAN", "Port Scan"},        {"WDNR", "We Do Not Relay"},
      {"CNC", "Could Not Connect"}, {"CA", "Catch All"},
      {"ERROR", "Generic Error"},
  };
  // The first exact match wins; an empty, unlisted or lowercase code such as "tarp" reads OK.
  for (const TCodeText& entry : kTexts)
    if (code == QLatin1String(entry.code)) return QLatin1String(entry.text);
  return QStringLiteral("OK");
}

QString POP3ResultText(const QString& code) {
  return code == QLatin1String("PASS") ? QStringLiteral("Wrong password") : QStringLiteral("OK");
}

}  // namespace kvt
