#pragma once

#include <QString>

#include "reports/duration_query.h"
#include "reports/global_statistics_query.h"
#include "reports/key_statistics_query.h"

namespace kvt {

// The statistics statements over the summary tables (db/summary_tables.h): the same columns,
// names, slot values, decimals and order as the query's own Statement() over the smtp rows, read
// from a few thousand summary rows instead of millions of log rows. "" when a filter needs the
// log rows: a sender IP (or pattern) everywhere but in the IP statistics, whose summary keeps the
// sender IP. Whether the summaries hold every day of the range is asked separately
// (TSummaryFreshness). Plain functions: any thread.
QString SummaryStatement(const TGlobalStatisticsQuery& query);
QString SummaryStatement(const TDurationQuery& query);
QString SummaryStatement(const TKeyStatisticsQuery& query);

}  // namespace kvt
