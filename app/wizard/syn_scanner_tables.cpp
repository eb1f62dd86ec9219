/*
 * Holds the two fixed word tables as function-local statics, built on first call and returned by
 * reference so lexers and scanners can share them for the program's lifetime. The configuration
 * table uses only plain keywords and section names. The SMTP log table also ties words to line
 * states. "rcpt" moves the state to the recipient state, where "to" becomes a keyword, and "mail"
 * or "to" moves it to the mail state, where "from" does.
 */
#include "app/wizard/syn_scanner.h"

namespace kvt {

namespace {

constexpr int kMailState = 0;
constexpr int kRecipientState = 1;
constexpr int kPropertyState = 8;

}  // namespace

const TSynScannerTables& KVTIMPConfigTables() {
  static const TSynScannerTables tables{
      // configuration keys, mail protocol words, further words
      {"dsn", "filename", "logbasedir", "importdetails", "logtypes", "readorlixsettings", "uselogspannames",
       "deleteolderthandays", "emptytables", "sqlsyntax", "host", "port", "mailto", "mailfrom",
       "data", "ehlo", "helo", "auth", "rcpt", "connected", "starttls",
       "of", "end", "in", "is", "case", "on", "out", "while", "xor", "record", "array", "try", "inline", "dynamic",
       "message", "until", "finally", "external", "function"},
      {},
      {},
      {"GENERAL", "STATS", "SQLBEFOREDELETESMTP", "SQLBEFOREDELETEPOP3", "SQLBEFOREDELETEAS", "SQLBEFOREDELETEAV"}};
  return tables;
}

const TSynScannerTables& SMTPLogTables() {
  // Words are lower case because scanWord looks them up after Lower. Two-word entries such as
  // "GROUP BY" can still match a section, since TrimmedUpper trims only the ends.
  static const TSynScannerTables tables{
      {"data", "mail", "ehlo", "helo", "auth", "rejecting", "rcpt", "rset", "quit", "connected", "disconnected",
       "starttls",
       "of", "end", "in", "is", "case", "on", "out", "while", "xor", "record", "array", "try", "inline", "unit",
       "uses", "default", "dynamic", "message", "except", "until", "finally", "export", "external", "function",
       "property"},
      {{"to", kRecipientState},
       {"from", kMailState},
       {"read", kPropertyState},
       {"write", kPropertyState},
       {"index", kPropertyState},
       {"nodefault", kPropertyState}},
      {{"mail", kMailState},
       {"to", kMailState},
       {"rcpt", kRecipientState},
       {"property", kPropertyState},
       {"end", TSynScanner::kUnknownState}},
      {"OPTIONS", "SELECT", "WHERE", "HAVING", "GROUP BY", "SQL", "LEVEL", "FILTER", "COLORS", "FACTTABLE", "CONFIG",
       "PRESQL", "POSTSQL", "SCRIPT", "FIELD", "DIMENSION", "MEASURE", "ORDER BY"}};
  return tables;
}

}  // namespace kvt
