#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <utility>

#include "reports/duration_query.h"
#include "reports/global_statistics_query.h"
#include "reports/key_statistics_query.h"

namespace kvt {

// The days a statement reads from the log rows beside the summaries: days, and stored day values
// that are no date ('', '30.11.2024', MySQL's '0000-00-00'), as they are stored.
struct TRawDays {
  TRawDays() = default;
  TRawDays(QList<QDate> dates) : days(std::move(dates)) {}  // NOLINT: a list of days is one
  QList<QDate> days;
  QStringList unreadable;
  bool isEmpty() const { return days.isEmpty() && unreadable.isEmpty(); }
};

// The statistics statements over the summary tables (db/summary_tables.h): the same columns,
// names, slot values, decimals and order as the query's own Statement() over the smtp rows, read
// from a few thousand summary rows instead of millions of log rows. "" when a filter needs the
// log rows: a sender IP (or pattern) everywhere but in the IP statistics, whose summary keeps the
// sender IP. Whether the summaries hold every day of the range is asked separately
// (TSummaryFreshness). Plain functions: any thread.
//
// sealedMonths (first days; those wholly inside the range count; a later day: its month sealed up
// to that day, the days after it read from the day tables): read from the month rollups
// (db/summary_months.h) instead of the day rows, where the report has a rollup: every global
// slot but the hour, the duration, the domain, user and IP statistics.
//
// rawDays: days the summaries do not hold (changed outside KVT), read from the log rows and added
// to the summaries of the other days in the same statement; a sealed month holding one is read
// from its days.
QString SummaryStatement(const TGlobalStatisticsQuery& query, const QList<QDate>& sealedMonths = {},
                         const TRawDays& rawDays = {});
QString SummaryStatement(const TDurationQuery& query, const QList<QDate>& sealedMonths = {},
                         const TRawDays& rawDays = {});
QString SummaryStatement(const TKeyStatisticsQuery& query, const QList<QDate>& sealedMonths = {},
                         const TRawDays& rawDays = {});
// The user window's domain list of direction over every day (TKeyStatisticsQuery's
// ReceivedDomainsStatement / SentDomainsStatement): the same domains in the same order.
QString DomainListSummaryStatement(TSQLSyntax syntax, TKeyStatisticsQuery::TDirection direction,
                                   const QList<QDate>& sealedMonths = {}, const TRawDays& rawDays = {});

// The summary statement of a copy of query (one of the three above) for the sealed months and the
// days to read raw a check finds later; "" for any other report.
using TSummaryStatementBuilder =
    std::function<QString(const QList<QDate>& sealedMonths, const TRawDays& rawDays)>;
TSummaryStatementBuilder SummaryStatementBuilder(const TReportQuery& query);

}  // namespace kvt
