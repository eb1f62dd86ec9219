/*
 * Pairs a QTableView with a painted totals row beneath it inside one container widget; the window
 * lays out container(), not the grid. The row draws each visible column's TotalText lined up with
 * the header's sections, and is repainted on horizontal scroll and on section resize, move or
 * header geometry change. titleWidth and totalWidth give minimum widths so that neither the title
 * nor the total is cut. fitColumn and updateTotals use them, and ArrangeColumns uses titleWidth.
 */
#include "app/reports/total_db_grid.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <algorithm>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

namespace kvt {

// The row under the grid: the button-face strip with one cell per visible column.
class TTotalsRow : public QWidget {
 public:
  explicit TTotalsRow(TTotalDBGrid* grid) : grid_(grid) {
    setObjectName(QStringLiteral("totalsRow"));
    // Each constructor sets the height from the default row size plus two pixels. The grid's
    // constructor sets it again after changing that row size.
    setFixedHeight(grid->verticalHeader()->defaultSectionSize() + 2);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), palette().button());
    painter.setPen(palette().mid().color());
    painter.drawLine(0, 0, width(), 0);
    QHeaderView* header = grid_->horizontalHeader();
    // The grid's viewport starts after its frame and its row header.
    const int left = grid_->frameWidth() + (grid_->verticalHeader()->isVisible() ? grid_->verticalHeader()->width() : 0);
    QFont bold = font();
    bold.setBold(true);
    painter.setFont(bold);
    // The clip keeps cells scrolled past the left edge from drawing over the frame and row-header
    // area.
    painter.setClipRect(left, 0, width() - left, height());
    for (int visual = 0; visual < header->count(); ++visual) {
      const int column = header->logicalIndex(visual);
      if (header->isSectionHidden(column)) continue;
      const int x = left + header->sectionViewportPosition(column);
      const int w = header->sectionSize(column);
      // Cells wholly outside the strip are skipped.
      if (x + w < left || x > width()) continue;
      const QRect cell(x, 1, w, height() - 1);
      painter.setPen(palette().mid().color());
      // The column line is drawn even for an empty total, so the strip continues the grid's lines.
      painter.drawLine(cell.right(), 0, cell.right(), height());
      const QString text = grid_->TotalText ? grid_->TotalText(column) : QString();
      if (text.isEmpty()) continue;
      painter.setPen(palette().buttonText().color());
      painter.drawText(cell.adjusted(2, 0, -3, 0), Qt::AlignRight | Qt::AlignVCenter, text);
    }
    emit grid_->AfterPaint();
  }

 private:
  TTotalDBGrid* grid_;
};

// container_ takes the grid's parent. The layout then reparents the grid and the totals row into
// it.
TTotalDBGrid::TTotalDBGrid(QWidget* parent) : QTableView(parent), container_(new QWidget(parent)) {
  totals_ = new TTotalsRow(this);
  auto* layout = new QVBoxLayout(container_);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(this);
  layout->addWidget(totals_);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionBehavior(QAbstractItemView::SelectItems);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setAlternatingRowColors(true);
  setWordWrap(false);
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->hide();
  horizontalHeader()->setHighlightSections(false);
  // A column fitted to its contents measures the rows on screen, not the first thousand rows
  // (tens of milliseconds of a long result, with the window not answering).
  horizontalHeader()->setResizeContentsPrecision(0);
  // TTotalsRow's constructor read the row height before it was changed above, so the fixed height
  // is set again here.
  totals_->setFixedHeight(verticalHeader()->defaultSectionSize() + 2);
  const auto repaint = [this] { totals_->update(); };
  connect(horizontalScrollBar(), &QScrollBar::valueChanged, totals_, repaint);
  connect(horizontalHeader(), &QHeaderView::sectionResized, totals_, repaint);
  connect(horizontalHeader(), &QHeaderView::sectionMoved, totals_, repaint);
  connect(horizontalHeader(), &QHeaderView::geometriesChanged, totals_, repaint);
}

TTotalDBGrid::~TTotalDBGrid() {
  delete totals_;
  // Deferred: the container may be the one deleting this grid right now.
  if (container_ && !container_->parent()) container_->deleteLater();
}

QWidget* TTotalDBGrid::totalsRow() const { return totals_; }

void TTotalDBGrid::updateTotals() {
  // Columns are only widened, never narrowed, and hidden columns keep their width.
  for (int column = 0; model() && column < model()->columnCount(); ++column)
    if (!isColumnHidden(column) && totalWidth(column) > columnWidth(column)) setColumnWidth(column, totalWidth(column));
  totals_->update();
}

void TTotalDBGrid::fitColumn(int column, int width) {
  // For example, width 60, contents 80, title 95 and total 70 give 95.
  setColumnWidth(column, std::max({width, sizeHintForColumn(column), titleWidth(column), totalWidth(column)}));
}

int TTotalDBGrid::titleWidth(int column) const {
  if (!model()) return 0;
  const QString title = model()->headerData(column, Qt::Horizontal).toString();
  const int margin = style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, horizontalHeader());
  const int arrow = style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, horizontalHeader());
  const int text = horizontalHeader()->fontMetrics().horizontalAdvance(title);
  // Adds four header margins plus the sort mark. For example, title 50, margin 4 and mark 16 give
  // 82, unless the header's own size hint is larger.
  return std::max(horizontalHeader()->sectionSizeHint(column), text + 4 * margin + arrow);
}

int TTotalDBGrid::totalWidth(int column) const {
  const QString text = TotalText ? TotalText(column) : QString();
  // A column without a total text puts no lower limit on the width.
  if (text.isEmpty()) return 0;
  QFont bold = font();
  bold.setBold(true);
  // The cell's text keeps 2 pixels on the left and 3 on the right, plus the grid line.
  return QFontMetrics(bold).horizontalAdvance(text) + 8;
}

}  // namespace kvt
