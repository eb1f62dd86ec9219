#pragma once

#include <QPointer>
#include <QTableView>
#include <functional>

namespace kvt {

class TTotalsRow;

// A result grid with a totals row under its data rows. The totals row is a small fixed view
// below the table that follows its column widths, order and horizontal scrolling; each visible
// column's text comes from TotalText and is drawn bold and right-aligned. Put container() (the
// grid with its totals row) into a layout, not the grid alone.
// User-interface thread only.
class TTotalDBGrid : public QTableView {
  Q_OBJECT

 public:
  explicit TTotalDBGrid(QWidget* parent = nullptr);
  // The totals row goes with the grid (it paints from the grid); a container made without a
  // parent goes too, so nothing is left behind that still points at the grid.
  ~TTotalDBGrid() override;

  // The widget holding the grid and its totals row.
  QWidget* container() const { return container_; }
  QWidget* totalsRow() const;

  // The total shown under a model column ("" for none).
  std::function<QString(int column)> TotalText;
  // Repaints the totals row (after new totals), widening a column whose total would be cut.
  void updateTotals();
  // Sets a column to width, or to its widest cell, title or total where that is wider.
  void fitColumn(int column, int width);
  // The width a column's title needs uncut, with room for the sort arrow.
  int titleWidth(int column) const;
  // The width a column's total needs uncut (0 without one).
  int totalWidth(int column) const;

 signals:
  void AfterPaint();

 private:
  QPointer<QWidget> container_;
  TTotalsRow* totals_;
};

}  // namespace kvt
