/*
 * Turns one column of a message's log row into the key and value the detail window lists. The
 * column's prefix picks the log type used for its display name, and the trimmed, upper-cased
 * column name picks how the value becomes text.
 */
#include "app/reports/message_detail_entries.h"

#include <QSet>

#include "app/shell/code_texts.h"
#include "core/log_types.h"
#include "reports/value_texts.h"

namespace kvt {

namespace {

// Maps a column prefix to the log type that GetDisplayFieldName expects. Any other prefix, LG_
// included, counts as SMTP.
int logTypeOfColumn(const QString& upper) {
  if (upper.startsWith(QLatin1String("POP_"))) return ltPOP3;
  if (upper.startsWith(QLatin1String("AS_"))) return ltAntiSpam;
  if (upper.startsWith(QLatin1String("AV_"))) return ltAntiVirus;
  return ltSMTP;
}

}  // namespace

TDetailEntry DetailEntry(const QString& column, const QVariant& value) {
  static const QSet<QString> commandColumns{"LG_ATRN_RES", "LG_AUTH", "LG_TLS", "LG_RELAY"};
  static const QSet<QString> yesNoColumns{"LG_CLIENTSESSION",  "LG_INCOMPLETE",       "LG_DOMAINSENDERMUSTEXIST",
                                          "LG_TARPITTING",     "LG_ACCESSNOTALLOWED", "LG_USERUNKNOWN",
                                          "AS_RSBW",           "AS_RSSTATICFILTER",   "AS_RSCONTENTFILTER",
                                          "AS_RSCHALLENGERESPONSE", "AS_RSHASH"};
  // Matching uses the trimmed upper-case name, so "lg_Time " still gets the time text, while
  // GetDisplayFieldName receives the column as it was given.
  const QString upper = column.trimmed().toUpper();
  TDetailEntry entry;
  entry.key = GetDisplayFieldName(logTypeOfColumn(upper), column);
  const QString text = value.toString();
  if (upper == QLatin1String("LG_TIME"))
    entry.value = TimeValueText(value);
  else if (upper == QLatin1String("LG_DATE"))
    entry.value = DateValueText(value);
  else if (commandColumns.contains(upper))
    entry.value = CmdCodeToString(text);
  else if (upper == QLatin1String("LG_SCAN"))
    entry.value = ScanCodeToString(text);
  else if (yesNoColumns.contains(upper))
    entry.value = YNToString(text);
  else
    entry.value = text;
  return entry;
}

}  // namespace kvt
