/*
 * Turns grouped statistics rows into chart data. slotOrder puts the rows in slot order, and
 * BuildGlobalChartData uses that order for about eight axis labels and for one point list per
 * measure column. Past maxSlots slots, each group of neighbouring slots keeps only its lowest and
 * highest point. Those points are emitted in slot order and raised to the floor.
 */
#include "reports/global_chart_data.h"

#include <algorithm>
#include <numeric>

namespace kvt {

namespace {

// The rows in slot order. Numeric slotTotal (day numbers, yyyyww and yyyymm keys) sort as numbers;
// date and text slotTotal by their shown text, which is written largest unit first.
std::vector<int> slotOrder(TGroupBy groupBy, const TResultRows& rows, int tempo) {
  const auto count = std::size_t(rows.rowCount());
  std::vector<int> order(count);
  std::iota(order.begin(), order.end(), 0);
  const auto slot = [&](int row) { return rows.value(row, tempo); };

  std::vector<double> numbers(count);
  bool numeric = true;
  for (std::size_t r = 0; r < count && numeric; ++r) {
    const QVariant value = slot(int(r));
    if (value.isNull()) {
      numbers[r] = -1e300;  // NULL slotTotal first, as their empty text would sort
      continue;
    }
    const int type = value.metaType().id();
    numeric = type != QMetaType::QDate && type != QMetaType::QDateTime;
    if (numeric) numbers[r] = value.toString().toDouble(&numeric);
  }
  if (numeric) {
    // The stable sort keeps the result's own order among equal slots.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return numbers[a] < numbers[b]; });
    return order;
  }
  std::vector<QString> texts(count);
  for (std::size_t r = 0; r < count; ++r) texts[r] = SlotText(groupBy, slot(int(r)));
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return texts[a] < texts[b]; });
  return order;
}

}  // namespace

TGlobalChartData BuildGlobalChartData(TGroupBy groupBy, const TResultRows& rows,
                                      const QStringList& columns, const QStringList& measures,
                                      std::size_t maxSlots, double floor) {
  const auto columnOf = [&](const QString& name) {
    for (int c = 0; c < columns.size(); ++c)
      if (columns[c].compare(name, Qt::CaseInsensitive) == 0) return c;
    return -1;
  };
  const int tempo = columnOf(QStringLiteral("Tempo"));
  const std::vector<int> order = slotOrder(groupBy, rows, tempo);

  TGlobalChartData chart;
  const int slotTotal = int(order.size());
  chart.slotCount = slotTotal;
  // With 20 slots, 20/8 = 2 gives labels at 0, 2 … 18; below 16 slots every slot is labelled.
  const int step = std::max(1, slotTotal / 8);
  for (int i = 0; i < slotTotal; i += step) {
    chart.labels.append({SlotText(groupBy, rows.value(order[std::size_t(i)], tempo)), i});
  }

  // The group is ceil(slots / maxSlots), with a maxSlots of 0 taken as 1. For 8760 hourly slots
  // and maxSlots 1000, (8760+999)/1000 = 9, so there are 974 groups of at most two points.
  const int group = std::max(1, int((order.size() + std::max<std::size_t>(maxSlots, 1) - 1) /
                                    std::max<std::size_t>(maxSlots, 1)));
  for (const QString& measure : measures) {
    TGlobalChartData::TSeries series{measure, {}};
    const int column = columnOf(measure);
    const auto valueAt = [&](int slot) {
      const QVariant value = rows.value(order[std::size_t(slot)], column);
      return value.isValid() ? value.toString().toDouble() : 0.0;
    };
    series.points.reserve(group > 1 ? 2 * (slotTotal / group + 1) : slotTotal);
    for (int first = 0; first < slotTotal; first += group) {
      // Strict comparisons keep the earliest slot on ties, so a flat group gives one point.
      QPointF low(first, valueAt(first)), high = low;
      for (int i = first + 1; i < std::min(first + group, slotTotal); ++i) {
        const double y = valueAt(i);
        if (y < low.y()) low = QPointF(i, y);
        if (y > high.y()) high = QPointF(i, y);
      }
      // The maximum takes the unfloored value and starts at 1, so it never drops below 1.
      chart.maximum = std::max(chart.maximum, high.y());
      // Writing the lower x first keeps the line moving forward in time.
      const QPointF a = low.x() <= high.x() ? low : high, b = low.x() <= high.x() ? high : low;
      series.points.append(QPointF(a.x(), std::max(a.y(), floor)));
      if (b.x() != a.x()) series.points.append(QPointF(b.x(), std::max(b.y(), floor)));
    }
    chart.series.push_back(std::move(series));
  }
  return chart;
}

}  // namespace kvt
