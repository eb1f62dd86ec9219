#pragma once

#include <exception>

#include "db/connection.h"
#include "db/summary_months.h"
#include "db/summary_tables.h"

namespace kvt::testing {

// The summary tables (when the log tables did not bring them) rebuilt from every row, and the
// months before the newest sealed, as "kvtreport summarize" leaves them.
inline void Summarize(Connection& db) {
  const TSQLSyntax s = db.Syntax();
  bool exist = true;
  try {
    db.Query(SummaryMarkSql());
  } catch (const std::exception&) {
    exist = false;
  }
  if (!exist) {
    for (const QString& sql : CreateSummaryTablesStatements(s)) db.Execute(sql);
    for (const QString& sql : CreateSummaryTriggersStatements(s)) db.Execute(sql);
  }
  for (const QString& sql : RebuildSummaryStatements(s, std::nullopt, std::nullopt)) db.Execute(sql);
  for (const QString& sql : RebuildMarkStatements(s)) db.Execute(sql);
  TSummaryMonths(db).SealPast();
}

}  // namespace kvt::testing
