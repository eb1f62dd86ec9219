#pragma once

#include <QString>
#include <QStringList>
#include <QVector>
#include <vector>

#include "db/connection.h"
#include "reports/statistics_texts.h"

namespace kvt {

// How a report column's values are written.
enum class TColumnKind { Text, Name, Count, Size, Duration, Day, Time, Slot, Log };

struct TReportColumn {
  QString name;   // the result field (the csv header and json key)
  QString title;  // the window's title (table format)
  TColumnKind kind = TColumnKind::Text;
  bool summed = false;
};

// A report's result with the window's columns and, for the statistics, its totals row.
// Formats it as the window's table, as csv or as json. Any thread, one at a time.
class TReportTable {
 public:
  std::vector<TReportColumn> columns;
  std::vector<QVariantList> rows;     // values in column order
  bool totalsRow = false;
  QString totalsLabel;                // in the first column of the totals row
  bool wholeSizeTotals = false;       // the duration window shows size totals without decimals
  TGroupBy groupBy = TGroupBy::Day;   // for Slot columns

  // Takes the named columns out of a query result (missing ones are NULL).
  void Fill(const TQueryResult& result);

  // The plain value of a cell: counts as integers, sizes with two decimals and ".", durations in
  // whole seconds, days yyyy-mm-dd, hours "yyyy-mm-dd hh:nn:ss"; NULL as "".
  QString PlainValue(int column, const QVariant& value) const;
  // The window's display text of a cell.
  QString DisplayValue(int column, const QVariant& value) const;

  QString Csv() const;
  QString Json() const;
  QString Table() const;
};

}  // namespace kvt
