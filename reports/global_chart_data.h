#pragma once

#include <QList>
#include <QPair>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <cstddef>
#include <vector>

#include "db/result_rows.h"
#include "reports/statistics_texts.h"

namespace kvt {

// What the global statistics chart draws, computed from the result rows away from the
// user-interface thread: a large result (a year of hours) takes far longer to sort and reduce
// than the chart takes to draw the reduced lines.
struct TGlobalChartData {
  struct TSeries {
    QString name;
    QList<QPointF> points;  // x: the slot's position in time order; y: at least the floor
  };
  int slotCount = 0;
  // About eight axis labels: the slot text and its position.
  QList<QPair<QString, int>> labels;
  std::vector<TSeries> series;
  // The largest value of any series (at least 1), for the axis range.
  double maximum = 1;
};

// Builds the chart of `rows` (the result's columns named by `columns`, the slot in "Tempo") with
// one series per name of `measures`. Slots are put in time order (the statement has none). More
// slots than `maxSlots` are reduced to the lowest and highest value of each group of neighbouring
// slots, which draws the same line with a fraction of the points. Values below `floor` (a
// logarithmic axis cannot show 0) are drawn on it. Any thread.
TGlobalChartData BuildGlobalChartData(TGroupBy groupBy, const TResultRows& rows,
                                      const QStringList& columns, const QStringList& measures,
                                      std::size_t maxSlots, double floor);

}  // namespace kvt
