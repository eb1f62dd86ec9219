#pragma once

#include "reports/report_query.h"

namespace kvt {

// The SMTP duration: per result code the number of sessions, their shortest, longest, average
// and total duration (seconds) and total size (MB), on the smtp table with the common filters.
// Plain data: any thread.
class TDurationQuery : public TReportQuery {
 public:
  explicit TDurationQuery(TSQLSyntax syntax);
  // SELECT ... FROM smtp <WHERE>GROUP BY lg_Error (no ORDER BY).
  QString Statement() const;
  // The columns in their order, lg_Error ... SumSize (what is shown and summed: ReportPresentation).
  static const QStringList& Columns();
};

}  // namespace kvt
