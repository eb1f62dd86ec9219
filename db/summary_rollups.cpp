#include "db/summary_rollups.h"

#include <algorithm>
#include <string>

#include "core/value_encoders.h"
#include "db/connection.h"
#include "db/sql_dialect.h"
#include "db/summary_months.h"
#include "db/summary_tables.h"

namespace kvt {

namespace {

// A key starts with its day: 'T', the text's 4-byte length, then "yyyy-mm-dd".
constexpr std::size_t kDayField = 1 + 4 + 10;

std::string MonthKey(std::string_view dayKey) {
  std::string key(dayKey);
  key[kDayField - 2] = '0';
  key[kDayField - 1] = '1';
  return key;
}

// The hour table's key without its hour (NULL 'N', or 'I' and 8 bytes), right after the day.
std::string DailyKey(std::string_view hourKey) {
  const std::size_t hourSize = hourKey[kDayField] == 'N' ? 1 : 9;
  std::string key(hourKey.substr(0, kDayField));
  key += hourKey.substr(kDayField + hourSize);
  return key;
}

void AddSums(TSummaryAggregator::TSums& total, const TSummaryAggregator::TSums& sums) {
  total.count += sums.count;
  total.size += sums.size;
  total.duration += sums.duration;
  if (sums.durationCount > 0) {
    total.minDuration = total.durationCount > 0 ? std::min(total.minDuration, sums.minDuration) : sums.minDuration;
    total.maxDuration = total.durationCount > 0 ? std::max(total.maxDuration, sums.maxDuration) : sums.maxDuration;
  }
  total.durationCount += sums.durationCount;
}

}  // namespace

void TSummaryRollups::Add(const TSummaryAggregator& day) {
  for (const TDay date : day.Days())
    if (!dropped_.count(FirstDayOfMonth(date))) months_[FirstDayOfMonth(date)];
  // The keys of a day's sums share their day, so the month is looked up when the day changes.
  std::string lastDay;  // a copy: the keys' texts are made one at a time in the same buffer
  TMonth* month = nullptr;
  const auto monthOf = [&](std::string_view key) {
    const std::string_view text = key.substr(5, 10);
    if (text == lastDay) return month;
    TDay date = 0;
    const auto found = SummaryDayOfText(text, date) ? months_.find(FirstDayOfMonth(date)) : months_.end();
    lastDay = text;
    month = found == months_.end() ? nullptr : &found->second;
    return month;
  };
  using TPart = TSummaryAggregator::TPart;
  using TSums = TSummaryAggregator::TSums;
  day.ForEachKey(TPart::Hours, [&](std::string_view key, const TSums& sums) {
    if (TMonth* m = monthOf(key)) AddSums(m->daily[DailyKey(key)], sums);
  });
  day.ForEachKey(TPart::Domains, [&](std::string_view key, const TSums& sums) {
    if (TMonth* m = monthOf(key)) AddSums(m->domains[MonthKey(key)], sums);
  });
  day.ForEachKey(TPart::Accounts, [&](std::string_view key, const TSums& sums) {
    if (TMonth* m = monthOf(key)) AddSums(m->accounts[MonthKey(key)], sums);
  });
  day.ForEachKey(TPart::Ips, [&](std::string_view key, const TSums& sums) {
    if (TMonth* m = monthOf(key)) AddSums(m->ips[MonthKey(key)], sums);
  });
}

void TSummaryRollups::Drop(TDay day) {
  dropped_.insert(FirstDayOfMonth(day));
  months_.erase(FirstDayOfMonth(day));
}

bool TSummaryRollups::Holds(TDay monthStart) const { return months_.count(monthStart) > 0; }

void TSummaryRollups::SealInto(Connection& connection, TDay monthStart) const {
  const TMonth& month = months_.at(monthStart);
  for (const QString& sql : ClearMonthStatements(ssSQLite, monthStart)) connection.Execute(sql);
  AppendSummaryRows(connection,
                    {{summary::kDailyTable, &month.daily},
                     {summary::kDomainMonthTable, &month.domains},
                     {summary::kAccountMonthTable, &month.accounts},
                     {summary::kIpMonthTable, &month.ips}},
                    {}, true);
  // The hour slots from the month's hour rows, written already (a few hundred rows a day).
  connection.Execute(SealHourSlotsStatement(ssSQLite, monthStart));
  connection.Execute(QStringLiteral("INSERT INTO smtp_sum_sealed(sm_Date) VALUES(%1)")
                         .arg(QString::fromStdString(DateLiteral(monthStart, ssSQLite))));
}

}  // namespace kvt
