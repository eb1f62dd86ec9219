/*
 * Checks that the totals row asks TotalText only for the columns it paints on screen. With 30
 * columns in a 400-pixel container, column 0 is asked before scrolling and column 29 only after
 * scrolling to the far right. The row is also two pixels taller than a default row and sits below
 * the grid's top edge.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QSet>
#include <QStandardItemModel>

#include "app/reports/total_db_grid.h"

namespace kvt {
namespace {

// The totals row draws the cells of the columns on screen, so it follows horizontal scrolling.
TEST(TotalDBGridTest, TotalsRowFollowsHorizontalScrolling) {
  TTotalDBGrid grid;
  QStandardItemModel model(3, 30);
  grid.setModel(&model);
  grid.container()->resize(400, 200);
  grid.container()->show();
  QSet<int> asked;
  grid.TotalText = [&](int column) {
    asked.insert(column);
    return QString::number(column);
  };
  // grab() paints the row into a pixmap, which calls TotalText once for each cell it draws.
  grid.totalsRow()->grab();
  EXPECT_TRUE(asked.contains(0));
  EXPECT_FALSE(asked.contains(29));
  EXPECT_EQ(grid.totalsRow()->height(), grid.verticalHeader()->defaultSectionSize() + 2);
  EXPECT_GT(grid.totalsRow()->geometry().top(), grid.geometry().top());

  // Cleared so that the second grab records only the columns drawn after the scroll.
  asked.clear();
  grid.horizontalScrollBar()->setValue(grid.horizontalScrollBar()->maximum());
  // Lets the scroll bar's change reach the totals row before it is painted again.
  QApplication::processEvents();
  grid.totalsRow()->grab();
  EXPECT_TRUE(asked.contains(29));
  EXPECT_FALSE(asked.contains(0));
}

}  // namespace
}  // namespace kvt
