/*
 * Adds up the named columns of a query result, matched case-insensitively; each value counts as
 * its text read as a double, NULLs and short rows skipped.
 */
#include "tests/support/column_totals.h"

namespace kvt {

QVector<double> ColumnTotals(const TQueryResult& result, const QStringList& summedColumns) {
  QVector<double> totals(result.columns.size(), 0.0);
  for (int c = 0; c < result.columns.size(); ++c) {
    if (!summedColumns.contains(result.columns[c], Qt::CaseInsensitive)) continue;
    for (const QVariantList& row : result.rows)
      if (c < row.size() && !row[c].isNull()) totals[c] += row[c].toString().toDouble();
  }
  return totals;
}

}  // namespace kvt
