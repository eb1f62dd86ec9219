// The global statistics chart computed from result rows: slot order, reduction and the floor.
#include <gtest/gtest.h>

#include <QDate>

#include "reports/global_chart_data.h"

namespace kvt {
namespace {

const QStringList kColumns{"Tempo", "Processed", "SCAN"};
const QStringList kMeasures{"Processed", "SCAN"};

TEST(GlobalChartData, SlotsInTimeOrderWhateverTheSlotType) {
  // The statement has no ORDER BY; day numbers, week keys, day texts and dates all come back
  // in time order, a NULL slot first.
  struct TCase {
    const char* name;
    TGroupBy groupBy;
    QVariantList slotValues;  // as the engine returns them, unordered
    QStringList firstLabels;
  } cases[] = {
      {"hour numbers", TGroupBy::Hour, {39113.5, 39112.0416, 39113.0}, {"2007-01-30 01:00:00"}},
      {"week keys as text", TGroupBy::Week, {"200701", "200552", "200605"}, {"2005-W52"}},
      {"day texts", TGroupBy::Day, {"2007-01-31", "2006-12-31", "2007-01-01"}, {"2006-12-31"}},
      {"dates", TGroupBy::Day, {QDate(2007, 1, 31), QDate(2006, 12, 31), QDate(2007, 1, 1)}, {"2006-12-31"}},
      {"a NULL slot", TGroupBy::Day, {"2007-01-31", QVariant(), "2007-01-01"}, {""}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<QVariantList> rows;
    for (int i = 0; i < c.slotValues.size(); ++i) rows.push_back({c.slotValues[i], 10 * (i + 1), 0});
    const TGlobalChartData chart = BuildGlobalChartData(c.groupBy, TResultRows(rows), kColumns, kMeasures, 1000, 0.5);
    ASSERT_EQ(chart.slotCount, 3);
    ASSERT_EQ(chart.labels.size(), 3);
    EXPECT_EQ(chart.labels[0].first, c.firstLabels[0]);
    ASSERT_EQ(chart.series.size(), 2u);
    EXPECT_EQ(chart.series[0].name, "Processed");
    // Processed is 10, 20, 30 in row order: the points follow the slot order instead.
    const QList<QPointF> expected{{0, 20}, {1, 30}, {2, 10}};
    EXPECT_EQ(chart.series[0].points, expected);
    EXPECT_EQ(chart.maximum, 30);
    // Zero is drawn on the floor of the logarithmic axis.
    for (const QPointF& p : chart.series[1].points) EXPECT_EQ(p.y(), 0.5);
  }
}

TEST(GlobalChartData, ManySlotsReducedToLowAndHighOfEachGroup) {
  // 10 slotValues, at most 4 drawn one by one: groups of 3 keep their lowest and highest value in
  // slot order, so every peak stays on the line.
  std::vector<QVariantList> rows;
  const double values[] = {5, 9, 1, 4, 4, 4, 7, 2, 8, 3};
  for (int i = 0; i < 10; ++i) rows.push_back({39000 + i, values[i], "12"});  // text values too
  const TGlobalChartData chart = BuildGlobalChartData(TGroupBy::Day, TResultRows(rows), kColumns, kMeasures, 4, 0.5);
  EXPECT_EQ(chart.slotCount, 10);
  const QList<QPointF> expected{{1, 9}, {2, 1}, {3, 4}, {7, 2}, {8, 8}, {9, 3}};
  EXPECT_EQ(chart.series[0].points, expected);
  EXPECT_EQ(chart.series[1].points, (QList<QPointF>{{0, 12}, {3, 12}, {6, 12}, {9, 12}}));
  EXPECT_EQ(chart.maximum, 12);
  // About eight labels over the whole range.
  EXPECT_EQ(chart.labels.size(), 10);
  EXPECT_EQ(chart.labels.back().second, 9);
}

TEST(GlobalChartData, EmptyResultAndMissingColumn) {
  TGlobalChartData chart = BuildGlobalChartData(TGroupBy::Hour, {}, kColumns, kMeasures, 1000, 0.5);
  EXPECT_EQ(chart.slotCount, 0);
  EXPECT_TRUE(chart.labels.isEmpty());
  EXPECT_TRUE(chart.series[0].points.isEmpty());
  EXPECT_EQ(chart.maximum, 1);
  chart = BuildGlobalChartData(TGroupBy::Day, TResultRows({{"2007-01-31", 3}}), {"Tempo", "Processed"}, kMeasures, 1000, 0.5);
  EXPECT_EQ(chart.series[1].points, (QList<QPointF>{{0, 0.5}}));
}

}  // namespace
}  // namespace kvt
