#pragma once

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <optional>

#include "db/connection.h"
#include "db/summary_store.h"
#include "db/summary_tables.h"

namespace kvt::testing {

// The summary tables as readers see them: each key's values added up (a key may have several
// rows, one per import that added to it), plus the day states, each row as text, sorted.
inline QStringList GroupedSummaryContents(Connection& db, bool withMark = false) {
  const char* const statements[] = {
      "SELECT 'hour',sm_Date,sm_Hour,sm_Server,sm_ClientSession,sm_Error,SUM(sm_Count),SUM(sm_Size),SUM(sm_Duration),"
      "SUM(sm_DurationCount),MIN(sm_MinDuration),MAX(sm_MaxDuration) FROM smtp_sum_hour GROUP BY 1,2,3,4,5,6",
      "SELECT 'domain',sm_Date,sm_Direction,sm_Domain,sm_Server,sm_ClientSession,sm_Error,SUM(sm_Count),SUM(sm_Size),"
      "SUM(sm_Duration) FROM smtp_sum_domain GROUP BY 1,2,3,4,5,6,7",
      "SELECT 'account',sm_Date,sm_Direction,sm_Domain,sm_Account,sm_Server,sm_ClientSession,sm_Error,SUM(sm_Count),"
      "SUM(sm_Size),SUM(sm_Duration) FROM smtp_sum_account GROUP BY 1,2,3,4,5,6,7,8",
      "SELECT 'ip',sm_Date,sm_IP,sm_Server,sm_ClientSession,sm_Error,SUM(sm_Count),SUM(sm_Size),SUM(sm_Duration) FROM "
      "smtp_sum_ip GROUP BY 1,2,3,4,5,6",
      "SELECT 'days',sm_Date,sm_State FROM smtp_sum_days",
      "SELECT 'mark',sm_LastAI FROM smtp_sum_mark"};
  QStringList lines;
  for (const char* sql : statements) {
    if (!withMark && QLatin1String(sql).contains(QLatin1String("smtp_sum_mark"))) continue;
    for (const QVariantList& row : db.Query(QString::fromLatin1(sql)).rows) {
      QStringList values;
      for (const QVariant& v : row) values << (v.isNull() ? QStringLiteral("<null>") : v.toString());
      lines << values.join('|');
    }
  }
  lines.sort();
  return lines;
}

// Every day summarized, and the summaries equal, key by key, to a fresh rebuild from the raw rows
// (the plain statements straight from smtp, rolled back afterwards).
inline void ExpectSummariesAsRebuilt(Connection& db) {
  const TSummaryFreshness freshness = ReadSummaryFreshness(db, std::nullopt, std::nullopt);
  EXPECT_TRUE(freshness.built);
  EXPECT_TRUE(freshness.unsummarized.empty()) << freshness.unsummarized.size() << " days unsummarized";
  const QStringList kept = GroupedSummaryContents(db);
  TSummaryTransaction check(db);
  for (const QString& sql : RebuildSummaryStatements(db.Syntax(), std::nullopt, std::nullopt, "smtp")) db.Execute(sql);
  EXPECT_EQ(kept, GroupedSummaryContents(db));
}

// The month rollups and the sealed months, row by row, sorted (sealing writes one row per key).
inline QStringList RollupContents(Connection& db) {
  QStringList lines;
  for (const char* table : {"smtp_sum_daily", "smtp_sum_hour_slots", "smtp_sum_domain_month", "smtp_sum_account_month",
                            "smtp_sum_ip_month", "smtp_sum_sealed", "smtp_sum_partial"}) {
    for (const QVariantList& row : db.Query(QStringLiteral("SELECT * FROM %1").arg(QLatin1String(table))).rows) {
      QStringList values{QLatin1String(table)};
      for (const QVariant& v : row) values << (v.isNull() ? QStringLiteral("<null>") : v.toString());
      lines << values.join('|');
    }
  }
  lines.sort();
  return lines;
}

}  // namespace kvt::testing
