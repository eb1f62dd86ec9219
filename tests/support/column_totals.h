#pragma once

#include <QStringList>
#include <QVector>

#include "db/connection.h"

namespace kvt {

// The totals row of a statistics result, added up for comparison with what the windows show: per result column the sum of its values when the
// column is one of the summed ones (NULL adds 0), else 0. Any thread.
QVector<double> ColumnTotals(const TQueryResult& result, const QStringList& summedColumns);

}  // namespace kvt
