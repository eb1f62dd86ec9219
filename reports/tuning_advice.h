#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "db/connection.h"
#include "reports/global_statistics_query.h"

namespace kvt {

// One line of the tuning window: the warning's name and its solution.
struct TWarning {
  QString Warning;
  QString Solution;
  bool operator==(const TWarning&) const = default;
};
using TWarningList = std::vector<TWarning>;

// The tuning statement: the global statistics per day (Tempo is the day).
TGlobalStatisticsQuery TuningQuery(TSQLSyntax syntax);

// The advice of a per-day result: for each row, in result order, the 13 measures DNSBL, ANA,
// AV, DBF, SDME, SCAN, TARP, WDNR, UNK, CNC, CA, ERROR, MailSize are sorted ascending by the
// row's values (NULL as 0); TARP, AV and CNC among the first four give "Tarpitting",
// "Antivirus" and "CNC". Equal values keep the order the list had before (a stable sort), and
// the list carries its order from one row to the next, starting in the order above. At most
// three warnings per row. Any thread.
TWarningList TuningAdvice(const TQueryResult& result);

}  // namespace kvt
