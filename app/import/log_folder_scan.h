#pragma once

#include <QString>

#include "app/import/day_list.h"

namespace kvt {

// The days for which the mail server left a log file in baseLogDir, per log type: SMTP
// "s<yyyymmdd>...", POP3 "p<yyyymmdd>..." in the folder itself, anti-spam and anti-virus
// "<yyyymmdd>..." in its "antispam" and "antivirus" subfolders. Span files ("-nn") and archived
// days (".logz") count for their day. Names are matched with their exact letter case, as the
// mail server writes them: only ".log" and ".logz" extensions, only "s" and "p" prefixes.
// The lists are cleared first; a missing or empty folder leaves them empty.
void ScanLogFolder(const QString& baseLogDir, TLogDayLists& present);

// The day a log file's name starts with: the name without folder, without its first character
// unless that is a digit ("s", "p"), then yyyymmdd. False for an empty name, a text that is not
// a number or an impossible date.
bool TryReadLogFileDay(const QString& fileName, TDay& day);
// The same; throws TError "Invalid log filename." for an empty name and TConversionError when
// no day can be read.
TDay ReadLogFileDay(const QString& fileName);

}  // namespace kvt
