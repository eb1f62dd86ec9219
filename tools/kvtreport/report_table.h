#pragma once

#include <QString>
#include <vector>

#include "db/connection.h"
#include "reports/report_presentation.h"

namespace kvt {

// A report's result with the window's columns and, for the statistics, its totals row.
// Formats it as the window's table, as csv or as json. Any thread, one at a time.
class TReportTable {
 public:
  TReportPresentation presentation;   // the columns, titles and totals row
  std::vector<QVariantList> rows;     // values in column order
  TGroupBy groupBy = TGroupBy::Day;   // for Slot columns

  // Takes the shown columns out of a query result (missing ones are NULL).
  void Fill(const TQueryResult& result);

  QString Csv() const;
  QString Json() const;
  // Titles, a rule, the rows and, under a second rule, the totals line; every cell under its
  // column's title, numbers right-aligned.
  QString Table() const;

 private:
  const TPresentedColumn& column(int c) const { return presentation.columns[std::size_t(c)]; }
  int columnCount() const { return int(presentation.columns.size()); }
};

}  // namespace kvt
