/*
 * Turns stored log codes into display texts: the SMTP result-code table with its lookup, the POP3
 * result, the command, scan and yes/no flags, column names without their table prefix,
 * configuration flags, and durations written with the locale's time separator. Each flag
 * conversion first normalizes its input by trimming and upper-casing it, then compares it with
 * fixed codes. Unknown input ends in fail, which throws TError.
 */
#include "app/shell/code_texts.h"

#include <QLocale>

#include "core/kvt_error.h"
#include "core/log_types.h"

namespace kvt {

// Position n - 1 holds the entry that ResultCodeText gives for result n, so the order of the rows
// matters to both the report lists and that lookup.
const std::array<TResultCode, kResultCodeCount> ResultCodes = {{
    {0, QStringLiteral("OK"), QStringLiteral("Succeeded")},
    {1, QStringLiteral("DNSBL"), QStringLiteral("DNS Black List")},
    {2, QStringLiteral("ANA"), QStringLiteral("Access Not Allowed")},
    {3, QStringLiteral("AV"), QStringLiteral("Anti-Virus")},
    {4, QStringLiteral("AS"), QStringLiteral("Anti-Spam")},
    {5, QStringLiteral("DBF"), QStringLiteral("Deleted By Filters")},
    {6, QStringLiteral("SDME"), QStringLiteral("Sender Domain Must Exist")},
    {7, QStringLiteral("SCAN"), QStringLiteral("port SCAN")},
    {8, QStringLiteral("TARP"), QStringLiteral("TARPitting")},
    {9, QStringLiteral("WDNR"), QStringLiteral("We Do Not Relay")},
    {10, QStringLiteral("UNK"), QStringLiteral("User Unknown")},
    {11, QStringLiteral("CNC"), QStringLiteral("Could Not Connect (Client Session)")},
    {12, QStringLiteral("ERROR"), QStringLiteral("Generic Error")},
    // The analyzer never writes MS; the code is listed for the report windows all the same.
    {13, QStringLiteral("MS"), QStringLiteral("Mail Size")},
    {14, QStringLiteral("CA"), QStringLiteral("Catch All")},
}};

namespace {

// Because it is marked noreturn, the converters below can end with fail and need no return after
// it.
[[noreturn]] void fail(const char* message) { throw TError(message); }

// Comparisons are exact, so " s " becomes "S" and matches, while "Ss" does not match.
QString normalizedCode(const QString& code) { return code.trimmed().toUpper(); }

}  // namespace

// Result 5, for example, passes the range check and gives ResultCodes[4].Text, "Anti-Spam". Result
// 16 or -1 throws.
QString ResultCodeText(int n) {
  if (n == 0) return QStringLiteral("Processed");
  if (n < 1 || n > kResultCodeCount) fail("Range check error");
  return ResultCodes[n - 1].Text;
}

QString POP3ResultText(int n) {
  if (n == 0) return QStringLiteral("Success");
  if (n == 1) return QStringLiteral("Password failure");
  return {};
}

QString CmdCodeToString(const QString& code) {
  const QString value = normalizedCode(code);
  if (value == u"N") return QStringLiteral("(none)");
  if (value == u"S") return QStringLiteral("Succeeded");
  if (value == u"F") return QStringLiteral("Failed");
  fail("CmdCodeToString: invalid value");
}

QString ScanCodeToString(const QString& code) {
  const QString value = normalizedCode(code);
  if (value == u"N") return QStringLiteral("(none)");
  if (value == u"PROT") return QStringLiteral("Protocol");
  if (value == u"PORT") return QStringLiteral("Port");
  fail("CmdCodeToString: invalid value");
}

QString YNToString(const QString& code) {
  const QString value = normalizedCode(code);
  if (value == u"N") return QStringLiteral("No");
  if (value == u"Y") return QStringLiteral("Yes");
  fail("YNToString: invalid value");
}

QString GetDisplayFieldName(int logType, const QString& columnName) {
  const QString name = normalizedCode(columnName);
  switch (logType) {
    case ltSMTP:
    case ltAntiSpam:
    case ltAntiVirus:
      // With a log type from this group, "lg_FromAccount" becomes "LG_FROMACCOUNT" and then
      // "FROMACCOUNT". The prefix is cut by length only, not checked.
      return name.mid(3);  // "LG_", "AS_", "AV_"
    case ltPOP3:
      return name.mid(4);  // "POP_"
    default:
      fail("GetDisplayFieldName: not implemented");
  }
}

bool TextToBool(const QString& text) {
  // The word is compared after normalizing, so " yes " counts as true while "1" and "" count as
  // false.
  static const QStringList trueWords = {"TRUE", "Y", "YES", "S", "SI", "0", "OK"};
  return trueWords.contains(normalizedCode(text));
}

QString TimeSeparator() {
  // The first character between the hour and the minute fields of the locale's short format.
  const QString format = QLocale().timeFormat(QLocale::ShortFormat);
  // With the format "HH:mm" the first loop stops at 0 and the second at 2, where ':' is found. The
  // scan then stops at the 'm' at 3 and returns ":". With "h.mm AP" the result is ".".
  qsizetype i = 0;
  while (i < format.size() && format[i] != u'h' && format[i] != u'H') ++i;
  while (i < format.size() && (format[i] == u'h' || format[i] == u'H')) ++i;
  if (i < format.size() && format[i] != u'm') {
    qsizetype end = i;
    while (end < format.size() && format[end] != u'm') ++end;
    if (end < format.size()) return format.mid(i, end - i);
  }
  // This is also the result when no hour field is followed by a separator and then an 'm'.
  return QStringLiteral(":");
}

// Hours appear only when positive. 3725 seconds gives 1 hour and 125 seconds left, so "01:02:05";
// 125 seconds gives "02:05".
QString DurationToString(long long seconds, const QString& separator) {
  const long long hours = seconds / 3600;
  const long long rest = seconds % 3600;
  // "%.2d": at least two digits after the sign, so -5 is "-05".
  const auto twoDigits = [](long long value) { return QString::asprintf("%.2lld", value); };
  QString text;
  if (hours > 0) text = twoDigits(hours) + separator;
  return text + twoDigits(rest / 60) + separator + twoDigits(rest % 60);
}

}  // namespace kvt
