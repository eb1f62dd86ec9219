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

std::string MonthKey(const std::string& dayKey) {
  std::string key = dayKey;
  key[kDayField - 2] = '0';
  key[kDayField - 1] = '1';
  return key;
}

// The hour table's key without its hour (NULL 'N', or 'I' and 8 bytes), right after the day.
std::string DailyKey(const std::string& hourKey) {
  const std::size_t hourSize = hourKey[kDayField] == 'N' ? 1 : 9;
  return hourKey.substr(0, kDayField) + hourKey.substr(kDayField + hourSize);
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
  for (const TDay date : day.Days()) {
    if (!dropped_.count(FirstDayOfMonth(date))) months_[FirstDayOfMonth(date)];
  }
  const auto monthOf = [&](const std::string& key) -> TMonth* {
    TDay date = 0;
    if (!SummaryDayOfText(std::string_view(key).substr(5, 10), date)) return nullptr;
    const auto found = months_.find(FirstDayOfMonth(date));
    return found == months_.end() ? nullptr : &found->second;
  };
  for (const auto& [key, sums] : day.Hours())
    if (TMonth* month = monthOf(key)) AddSums(month->daily[DailyKey(key)], sums);
  for (const auto& [key, sums] : day.Domains())
    if (TMonth* month = monthOf(key)) AddSums(month->domains[MonthKey(key)], sums);
  for (const auto& [key, sums] : day.Accounts())
    if (TMonth* month = monthOf(key)) AddSums(month->accounts[MonthKey(key)], sums);
  for (const auto& [key, sums] : day.Ips())
    if (TMonth* month = monthOf(key)) AddSums(month->ips[MonthKey(key)], sums);
}

void TSummaryRollups::Drop(TDay day) {
  dropped_.insert(FirstDayOfMonth(day));
  months_.erase(FirstDayOfMonth(day));
}

bool TSummaryRollups::Holds(TDay monthStart) const { return months_.count(monthStart) > 0; }

void TSummaryRollups::SealInto(Connection& connection, TDay monthStart) const {
  const TMonth& month = months_.at(monthStart);
  const QStringList statements = SealMonthStatements(ssSQLite, monthStart);
  // Its DELETEs, as sealing from the day rows does; the rows come from here.
  for (const QString& sql : statements)
    if (sql.startsWith(QLatin1String("DELETE"))) connection.Execute(sql);
  AppendSummaryRows(connection,
                    {{summary::kDailyTable,
                      "sm_Date,sm_Server,sm_ClientSession,sm_Error,sm_Count,sm_Size,sm_Duration,sm_DurationCount,"
                      "sm_MinDuration,sm_MaxDuration",
                      &month.daily, true},
                     {summary::kDomainMonthTable,
                      "sm_Date,sm_Direction,sm_Domain,sm_Server,sm_ClientSession,sm_Error,sm_Count,sm_Size,"
                      "sm_Duration",
                      &month.domains, false},
                     {summary::kAccountMonthTable,
                      "sm_Date,sm_Direction,sm_Domain,sm_Account,sm_Server,sm_ClientSession,sm_Error,sm_Count,"
                      "sm_Size,sm_Duration",
                      &month.accounts, false},
                     {summary::kIpMonthTable,
                      "sm_Date,sm_IP,sm_Server,sm_ClientSession,sm_Error,sm_Count,sm_Size,sm_Duration", &month.ips,
                      false}},
                    {}, true);
  connection.Execute(QStringLiteral("INSERT INTO smtp_sum_sealed(sm_Date) VALUES(%1)")
                         .arg(QString::fromStdString(DateLiteral(monthStart, ssSQLite))));
}

}  // namespace kvt
