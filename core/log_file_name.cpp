/*
 * Builds a day's log name relative to the mail server's log folder from a type prefix, the
 * formatted day and an optional span suffix.
 */
#include "core/log_file_name.h"

#include <string>

#include "core/kvt_error.h"
#include "core/log_types.h"

namespace kvt {

namespace {

std::string SpanSuffix(int spanIndex) {
  if (spanIndex == kSpanNone) return {};
  if (spanIndex == kSpanPattern) return "-??";
  std::string number = std::to_string(spanIndex);
  // Non-negative spans are padded to two digits: 3 gives "-03" and 12 gives "-12".
  if (spanIndex >= 0 && number.size() < 2) number.insert(0, "0");
  return "-" + number;
}

}  // namespace

std::string LogFileName(int logType, int spanIndex, TDay day) {
  const char* prefix = nullptr;
  switch (logType) {
    case ltSMTP: prefix = "s"; break;
    case ltPOP3: prefix = "p"; break;
    case ltAntiSpam: prefix = "antispam\\"; break;
    case ltAntiVirus: prefix = "antivirus\\"; break;
    default: throw TError("Invalid log type.");
  }
  return prefix + FormatDay(day, "") + SpanSuffix(spanIndex) + ".log";
}

}  // namespace kvt
