#pragma once

#include <QString>
#include <array>

namespace kvt {

// One SMTP result code (the values of lg_Error) with its display text.
struct TResultCode {
  int Index = 0;
  QString Code;
  QString Text;
};

constexpr int kResultCodeCount = 15;

// The result codes in display order; report windows fill their code lists from it.
extern const std::array<TResultCode, kResultCodeCount> ResultCodes;

// 0 gives "Processed", 1..15 the text of ResultCodes[n - 1]; any other number throws TError
// "Range check error".
QString ResultCodeText(int n);
// 0 "Success", 1 "Password failure", anything else an empty text.
QString POP3ResultText(int n);
// The flag conversions trim and upper-case the code first and throw TError on an unknown one:
// N/S/F -> "(none)", "Succeeded", "Failed" ("CmdCodeToString: invalid value").
QString CmdCodeToString(const QString& code);
// N/PROT/PORT -> "(none)", "Protocol", "Port" (also "CmdCodeToString: invalid value").
QString ScanCodeToString(const QString& code);
// N/Y -> "No", "Yes" ("YNToString: invalid value").
QString YNToString(const QString& code);

// The column name trimmed, upper-cased and without its table prefix (lg_FromAccount ->
// FROMACCOUNT). Throws TError "GetDisplayFieldName: not implemented" for an unknown log type.
QString GetDisplayFieldName(int logType, const QString& columnName);

// The flags of the application's own configuration files: "TRUE", "Y", "YES", "S", "SI", "0"
// and "OK" (any case, trimmed) are true, everything else false.
bool TextToBool(const QString& text);

// The time separator of the default locale (":" when the locale's time format has none).
QString TimeSeparator();
// "mm:ss", or "hh:mm:ss" when there are hours (more than two digits past 99 hours). Each part is
// written as "%.2d" writes it, a negative part too ("-05").
QString DurationToString(long long seconds, const QString& separator = TimeSeparator());

}  // namespace kvt
