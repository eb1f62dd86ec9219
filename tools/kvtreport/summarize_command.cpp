/*
 * Opens a writable connection, runs a TSummaryRebuild over an optional day range and returns a
 * line stating how many days were summarized. With progress on, the rebuild's callback rewrites
 * one stdout line in place using a carriage return.
 */
#include "tools/kvtreport/summarize_command.h"

#include <cstdio>
#include <optional>

#include "core/date_time.h"
#include "db/connection.h"
#include "db/summary_rebuild.h"

namespace kvt {

namespace {

// An invalid QDate becomes nullopt, which leaves that end of the range open.
std::optional<TDay> DayOf(const QDate& date) {
  if (!date.isValid()) return std::nullopt;
  return EncodeDate(date.year(), date.month(), date.day());
}

}  // namespace

QString RunSummarize(const QString& connectionString, TSQLSyntax syntax, const QDate& from, const QDate& to,
                     bool progress) {
  Connection db;
  db.Open(connectionString, syntax);
  TSummaryRebuild rebuild(db, DayOf(from), DayOf(to));
  if (progress) {
    rebuild.OnProgress = [](const TSummaryRebuild::TProgress& p) {
      std::fprintf(stdout, "\rSummarizing %s: day %d of %d ", FormatDay(p.day).c_str(), p.daysDone, p.dayCount);
      std::fflush(stdout);
    };
  }
  const int days = rebuild.Run();
  // The newline ends the rewritten progress line so the closing text starts on a line of its own;
  // 3 days gives "Summarized 3 days." and 1 gives "Summarized 1 day."
  if (progress && days > 0) std::fputs("\n", stdout);
  return QStringLiteral("Summarized %1 %2.\n").arg(days).arg(days == 1 ? "day" : "days");
}

}  // namespace kvt
