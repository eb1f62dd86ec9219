#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include "core/date_time.h"
#include "core/log_types.h"

namespace kvt {

class Connection;
class TSummaryRollups;

// Seals the months of the SMTP summaries (db/summary_tables.h): a sealed month's rollup rows (per
// day without the hour, per month for domains, accounts and IPs) are built from its day rows in one
// INSERT ... SELECT ... GROUP BY each, and stay valid until a writer changes one of its days (the
// trigger on smtp_sum_hour unseals it). Only months before the newest summarized one are sealed:
// imports keep adding days to the newest, and each would unseal it again.
class TSummaryMonths {
 public:
  explicit TSummaryMonths(Connection& connection);

  // Seals every month before the newest summarized month that is not sealed and has no dirty
  // day; returns how many. Inside the caller's transaction or lock, or each month in one of its
  // own (ownTransactions). Nothing on MSAccess (no trigger would unseal a month) or without the
  // rollup tables.
  // rollups: a month they hold is sealed from them (SQLite), not from its day rows again.
  // The newest month is sealed up to its newest day (smtp_sum_partial) when it has no dirty day
  // and that day is partAfterDays or more past the day its rollup holds; not counted.
  int SealPast(bool ownTransactions = false, const TSummaryRollups* rollups = nullptr, int partAfterDays = 7);
  // The day up to which the newest month's rollup holds its days, if any.
  std::optional<TDay> SealedThrough();
  // The first days of the sealed months, ascending.
  std::vector<TDay> Sealed();

 private:
  Connection& connection_;
};

// Deletes the rollup rows of the month starting at monthStart and its sealed mark.
QStringList ClearMonthStatements(TSQLSyntax syntax, TDay monthStart);
// Replaces the rollup rows of the month starting at monthStart and marks it sealed; through: of
// its days up to that one, marked sealed up to it.
QStringList SealMonthStatements(TSQLSyntax syntax, TDay monthStart, std::optional<TDay> through = std::nullopt);
// The INSERT ... SELECT of the month's hour slots (smtp_sum_hour_slots) from its hour rows.
QString SealHourSlotsStatement(TSQLSyntax syntax, TDay monthStart, std::optional<TDay> through = std::nullopt);
// SELECT of the sealed months' first days.
QString SealedMonthsSql();
// The first and the last day of the month of day.
TDay FirstDayOfMonth(TDay day);
TDay LastDayOfMonth(TDay day);

}  // namespace kvt
