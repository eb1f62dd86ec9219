/*
 * A calendar widget shows one year, one row per month, with each day in the column of its weekday
 * so weekdays line up down the rows. Each day cell splits into four quarters, one per log type,
 * filled in that type's colour when the type is imported for that day. A corner triangle marks a
 * type whose files are present but not imported, and a red frame marks unfinished days. Grid
 * geometry is recomputed from the widget size on every paint and hit test, so drawing and clicks
 * agree. Mouse and keys move a current date and an anchored selection; a right click, double click
 * or the menu key emits popupRequested, then shows popupMenu_ if set.
 */
#include "app/import/year_planner.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>

namespace kvt {

namespace {

constexpr int kCellPadding = 6;  // room around a day number in the preferred size
constexpr int kArrowZone = 18;   // clickable width of each year arrow
constexpr int kHeadingPadding = 8;

// Straight-line mix per channel: amount 0 gives base, 1 gives tint, 0.25 a quarter of the way
// toward tint; the result is always opaque.
QColor Blend(const QColor& base, const QColor& tint, double amount) {
  return QColor::fromRgbF(base.redF() + (tint.redF() - base.redF()) * amount,
                          base.greenF() + (tint.greenF() - base.greenF()) * amount,
                          base.blueF() + (tint.blueF() - base.blueF()) * amount);
}

// Columns count from Monday as 0, as columnOf lays them out, so column % 7 of 5 or 6 is Saturday
// or Sunday: column 12 gives 5, a Saturday.
bool IsWeekend(int column) { return column % 7 >= 5; }

// Every per-type setter and query checks this first, so an out-of-range type is ignored rather
// than used as an index.
bool ValidType(int logType) { return logType >= 0 && logType < TYearPlanner::kLogTypes; }

// A small filled triangle pointing at a corner of the arrow zone.
void DrawArrow(QPainter& painter, const QRect& zone, bool left, const QColor& colour) {
  // The triangle is 4 px wide and 8 px tall around the zone's centre.
  const QPoint centre = zone.center();
  const int half = 4;
  QPolygon arrow;
  if (left)
    arrow << QPoint(centre.x() - 2, centre.y()) << QPoint(centre.x() + 2, centre.y() - half)
          << QPoint(centre.x() + 2, centre.y() + half);
  else
    arrow << QPoint(centre.x() + 2, centre.y()) << QPoint(centre.x() - 2, centre.y() - half)
          << QPoint(centre.x() - 2, centre.y() + half);
  painter.setPen(colour);
  painter.setBrush(colour);
  painter.drawPolygon(arrow);
  painter.setBrush(Qt::NoBrush);
}

}  // namespace

// StrongFocus lets the widget take keys and draw its focus frame. WA_OpaquePaintEvent holds
// because paintEvent fills the whole rectangle itself.
TYearPlanner::TYearPlanner(QWidget* parent) : QWidget(parent), year_(QDate::currentDate().year()) {
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void TYearPlanner::setYear(int year) {
  // Years outside 1..9999, and the year already shown, return with no signal.
  if (year == year_ || year < 1 || year > 9999) return;
  year_ = year;
  // The selection is dropped because its dates belong to the old year.
  clearSelection();
  if (current_.isValid()) {
    const QDate first(year, current_.month(), 1);
    // The current date keeps its month in the new year, clamped to that month's length: 29 Feb
    // 2024 becomes 28 Feb 2023. Its signal comes before yearChanged.
    setCurrentDate(QDate(year, current_.month(), qMin(current_.day(), first.daysInMonth())));
  }
  update();
  emit yearChanged(year_);
}

void TYearPlanner::setImportedDays(int logType, const QSet<QDate>& days) {
  if (!ValidType(logType)) return;
  // Replaces the whole set of that type; it is not merged.
  imported_[logType] = days;
  update();
}

void TYearPlanner::setPresentDays(int logType, const QSet<QDate>& days) {
  if (!ValidType(logType)) return;
  present_[logType] = days;
  update();
}

void TYearPlanner::setUnfinishedDays(const QSet<QDate>& days) {
  unfinished_ = days;
  update();
}

// Leaves the year, the current date and the selection as they are.
void TYearPlanner::clearDays() {
  for (int type = 0; type < kLogTypes; ++type) {
    imported_[type].clear();
    present_[type].clear();
  }
  unfinished_.clear();
  update();
}

bool TYearPlanner::isImported(int logType, const QDate& day) const {
  return ValidType(logType) && imported_[logType].contains(day);
}

QColor TYearPlanner::unfinishedColor() { return QColor(220, 0, 0); }

bool TYearPlanner::isPresent(int logType, const QDate& day) const {
  return ValidType(logType) && present_[logType].contains(day);
}

// Only types 0 to 3 have a colour; any other gives an invalid QColor.
QColor TYearPlanner::logTypeColor(int logType) {
  switch (logType) {
    case 0:
      return {0, 0, 255};
    case 1:
      return {255, 0, 0};
    case 2:
      return {0, 128, 0};
    case 3:
      return {255, 255, 0};
    default:
      return {};
  }
}

QColor TYearPlanner::fileMarkColor(int logType) {
  // Yellow would vanish on the white cell, so the anti-virus mark is orange.
  return logType == 3 ? QColor(255, 204, 0) : logTypeColor(logType);
}

// Black only on type 3's yellow; white on the other fills.
QColor TYearPlanner::logTypeTextColor(int logType) {
  return logType == 3 ? QColor(Qt::black) : QColor(Qt::white);
}

void TYearPlanner::setCurrentDate(const QDate& day) {
  if (day == current_) return;
  current_ = day;
  update();
  emit currentDateChanged(current_);
}

// The ends are kept in the order they were set, so the anchor end stays fixed; these two sort
// them. Dragging from 10 Mar back to 2 Mar gives start 2 Mar, end 10 Mar.
QDate TYearPlanner::selectionStart() const { return qMin(selectionFrom_, selectionTo_); }
QDate TYearPlanner::selectionEnd() const { return qMax(selectionFrom_, selectionTo_); }

void TYearPlanner::setSelection(const QDate& from, const QDate& to) {
  // A selection needs two valid ends; anything else clears it.
  if (!from.isValid() || !to.isValid()) {
    clearSelection();
    return;
  }
  if (from == selectionFrom_ && to == selectionTo_) return;
  selectionFrom_ = from;
  selectionTo_ = to;
  update();
  emit selectionChanged(selectionStart(), selectionEnd());
}

void TYearPlanner::clearSelection() {
  // Both ends are always set or cleared together, so one validity check tells whether a selection
  // exists; with none, no signal fires.
  if (!selectionFrom_.isValid()) return;
  selectionFrom_ = selectionTo_ = QDate();
  update();
  emit selectionChanged(QDate(), QDate());
}

bool TYearPlanner::isSelected(const QDate& day) const {
  return selectionFrom_.isValid() && day >= selectionStart() && day <= selectionEnd();
}

// Weekday offset of the month's 1st (Monday 0) plus the day less one. If the 1st is a Wednesday
// (dayOfWeek 3), the 10th lands in column 2 + 9 = 11.
int TYearPlanner::columnOf(const QDate& day) {
  return QDate(day.year(), day.month(), 1).dayOfWeek() - 1 + day.day() - 1;
}

int TYearPlanner::monthColumnWidth() const {
  const QFontMetrics metrics = fontMetrics();
  // Wide enough for a four-digit year between its two arrows and for the longest local month name
  // with padding.
  int widest = metrics.horizontalAdvance(QStringLiteral("0000")) + 2 * kArrowZone;
  for (int month = 1; month <= kMonths; ++month)
    widest =
        qMax(widest, metrics.horizontalAdvance(locale().standaloneMonthName(month)) + 2 * kHeadingPadding);
  return widest;
}

int TYearPlanner::headingHeight() const { return fontMetrics().height() + kHeadingPadding; }

TYearPlanner::TGrid TYearPlanner::grid() const {
  TGrid result;
  result.left = monthColumnWidth();
  result.top = headingHeight();
  // One pixel of grid line before each cell and after the last one.
  result.cellWidth = qMax((width() - result.left - 1) / kColumns, 3);
  result.cellHeight = qMax((height() - result.top - 1) / kMonths, 3);
  return result;
}

QRect TYearPlanner::gridCell(const TGrid& grid, int monthIndex, int column) const {
  // A cell begins one pixel past its grid line and is one pixel narrower than the pitch, so the
  // line stays visible. With cellWidth 20 and left 100, column 0 covers x 101..119.
  return {grid.left + column * grid.cellWidth + 1, grid.top + monthIndex * grid.cellHeight + 1,
          grid.cellWidth - 1, grid.cellHeight - 1};
}

QRect TYearPlanner::cornerRect() const { return {0, 0, monthColumnWidth(), headingHeight()}; }

QRect TYearPlanner::previousYearRect() const {
  const QRect corner = cornerRect();
  return {corner.left(), corner.top(), kArrowZone, corner.height()};
}

QRect TYearPlanner::nextYearRect() const {
  const QRect corner = cornerRect();
  // right() is left plus width minus one, so the +1 makes the zone end exactly at the corner's
  // right edge.
  return {corner.right() - kArrowZone + 1, corner.top(), kArrowZone, corner.height()};
}

QDate TYearPlanner::dateAt(int month, int column) const {
  const QDate first(year_, month, 1);
  // The inverse of columnOf. Columns before the 1st or past the month's last day give an invalid
  // date, and paintEvent draws those as empty cells.
  const int day = column - (first.dayOfWeek() - 1) + 1;
  if (day < 1 || day > first.daysInMonth()) return {};
  return {year_, month, day};
}

QRect TYearPlanner::cellRect(const QDate& day) const {
  // Only dates of the shown year have a cell; any other gives an empty rectangle.
  if (!day.isValid() || day.year() != year_) return {};
  return gridCell(grid(), day.month() - 1, columnOf(day));
}

QDate TYearPlanner::dayAt(const QPoint& position) const {
  const TGrid cells = grid();
  // Positions left of or above the grid are rejected before dividing, since integer division would
  // round small negatives to row or column 0.
  if (position.x() < cells.left || position.y() < cells.top) return {};
  const int column = (position.x() - cells.left) / cells.cellWidth;
  const int monthIndex = (position.y() - cells.top) / cells.cellHeight;
  if (column >= kColumns || monthIndex >= kMonths) return {};
  // The last check rejects a point on the one-pixel line between cells.
  if (!gridCell(cells, monthIndex, column).contains(position)) return {};  // on a grid line
  return dateAt(monthIndex + 1, column);
}

QSize TYearPlanner::sizeHint() const {
  const QFontMetrics metrics = fontMetrics();
  // The preferred cell fits a two-digit number with padding; the +1 leaves room for the closing
  // grid line.
  const int cellWidth = metrics.horizontalAdvance(QStringLiteral("00")) + 2 * kCellPadding;
  const int cellHeight = metrics.height() + kCellPadding;
  return {monthColumnWidth() + kColumns * cellWidth + 1, headingHeight() + kMonths * cellHeight + 1};
}

QSize TYearPlanner::minimumSizeHint() const {
  const QFontMetrics metrics = fontMetrics();
  // The minimum gives a two-digit number only a pixel on each side.
  return {monthColumnWidth() + kColumns * (metrics.horizontalAdvance(QStringLiteral("00")) + 2) + 1,
          headingHeight() + kMonths * (metrics.height() + 2) + 1};
}

void TYearPlanner::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QPalette& colours = palette();
  const TGrid cells = grid();
  painter.fillRect(rect(), colours.color(QPalette::Window));
  // The grid lines are what shows between the cells.
  painter.fillRect(
      QRect(cells.left, cells.top, kColumns * cells.cellWidth + 1, kMonths * cells.cellHeight + 1),
      colours.color(QPalette::Midlight).darker(108));
  paintHeadings(painter, cells);

  const QColor noDay = Blend(colours.color(QPalette::Window), colours.color(QPalette::Mid), 0.25);
  for (int monthIndex = 0; monthIndex < kMonths; ++monthIndex) {
    for (int column = 0; column < kColumns; ++column) {
      const QRect cell = gridCell(cells, monthIndex, column);
      const QDate day = dateAt(monthIndex + 1, column);
      if (day.isValid())
        paintDay(painter, cell, day);
      else
        painter.fillRect(cell, noDay);
    }
  }
}

void TYearPlanner::paintHeadings(QPainter& painter, const TGrid& cells) {
  const QPalette& colours = palette();
  const QColor text = colours.color(QPalette::WindowText);
  // Weekend headings are tinted toward the highlight colour, as weekend cells are toward Mid.
  const QColor weekendText = Blend(text, colours.color(QPalette::Highlight), 0.6);

  // Corner: the year between its arrows.
  painter.setPen(text);
  QFont bold = font();
  bold.setBold(true);
  painter.setFont(bold);
  painter.drawText(cornerRect(), Qt::AlignCenter, QString::number(year_));
  // Back to the plain font for the day and month headings.
  painter.setFont(font());
  DrawArrow(painter, previousYearRect(), true, text);
  DrawArrow(painter, nextYearRect(), false, text);

  for (int column = 0; column < kColumns; ++column) {
    const QRect heading(cells.left + column * cells.cellWidth + 1, 0, cells.cellWidth - 1, cells.top);
    painter.setPen(IsWeekend(column) ? weekendText : text);
    // column % 7 + 1 turns a column into Qt's weekday number, 1 Monday to 7 Sunday, matching
    // columnOf's Monday-first layout.
    painter.drawText(heading, Qt::AlignCenter,
                     locale().standaloneDayName(column % 7 + 1, QLocale::NarrowFormat));
  }
  for (int monthIndex = 0; monthIndex < kMonths; ++monthIndex) {
    // The month name sits left-aligned in the month column, with padding on both sides.
    const QRect heading(kHeadingPadding, cells.top + monthIndex * cells.cellHeight + 1,
                        cells.left - 2 * kHeadingPadding, cells.cellHeight - 1);
    painter.setPen(text);
    painter.drawText(heading, Qt::AlignLeft | Qt::AlignVCenter, locale().standaloneMonthName(monthIndex + 1));
  }
}

void TYearPlanner::paintDay(QPainter& painter, const QRect& cell, const QDate& day) {
  const QPalette& colours = palette();
  // Bounds as the drawing rules count them: right and bottom just outside the cell.
  const int left = cell.left();
  const int top = cell.top();
  const int right = cell.left() + cell.width();
  const int bottom = cell.top() + cell.height();
  // The centre splits the cell into quarters: left 101 and right 120 give centreX 110, so the left
  // quarters end at 109.
  const int centreX = (left + right) / 2;
  const int centreY = (top + bottom) / 2;

  QColor background = colours.color(QPalette::Base);
  if (IsWeekend(columnOf(day))) background = Blend(background, colours.color(QPalette::Mid), 0.18);
  const bool selected = isSelected(day);
  // The selection tint goes over the weekend tint, so a selected weekend stays slightly darker.
  if (selected) background = Blend(background, colours.color(QPalette::Highlight), 0.35);

  painter.save();
  // Clipping keeps the number and frames off the grid lines and the neighbouring cells.
  painter.setClipRect(cell);
  painter.fillRect(cell, background);

  QFont numberFont = font();
  const bool today = day == QDate::currentDate();
  numberFont.setBold(today);
  painter.setFont(numberFont);
  const QFontMetrics metrics(numberFont);
  const QString number = QString::number(day.day());
  const int textWidth = metrics.horizontalAdvance(number);
  const int textHeight = metrics.height();
  // Centred in the whole cell, so one number runs across the coloured quarters.
  const QRect textBox((left + right - textWidth) / 2 + 1, (top + bottom - textHeight) / 2, textWidth,
                      textHeight);
  painter.setPen(colours.color(QPalette::Text));
  painter.drawText(textBox, Qt::AlignLeft | Qt::AlignTop, number);

  // One quarter per type, clockwise from top-left: 0 top-left, 1 top-right, 2 bottom-right, 3
  // bottom-left. paintFileMark puts each type's triangle in the same corner.
  const std::array<QRect, kLogTypes> quarters = {
      QRect(QPoint(left, top), QPoint(centreX - 1, centreY - 1)),
      QRect(QPoint(centreX, top), QPoint(right - 1, centreY - 1)),
      QRect(QPoint(centreX, centreY), QPoint(right - 1, bottom - 1)),
      QRect(QPoint(left, centreY), QPoint(centreX - 1, bottom - 1)),
  };
  for (int type = 0; type < kLogTypes; ++type) {
    if (!imported_[type].contains(day)) continue;
    painter.fillRect(quarters[type], logTypeColor(type));
    painter.save();
    // IntersectClip keeps the cell clip too. The number is redrawn in the quarter's text colour
    // only inside that quarter, so the part of a digit over the fill changes colour.
    painter.setClipRect(quarters[type], Qt::IntersectClip);
    painter.setPen(logTypeTextColor(type));
    painter.drawText(textBox, Qt::AlignLeft | Qt::AlignTop, number);
    painter.restore();
  }

  // Frames come after the quarters so they lie on top, in this order: today, unfinished,
  // selection, file marks, focus.
  if (today) {
    painter.setPen(QPen(colours.color(QPalette::Highlight), 1, Qt::DotLine));
    painter.drawRect(cell.adjusted(1, 1, -2, -2));
  }
  if (unfinished_.contains(day)) {
    // Over the quarters, so a day with part of its rows stands out whatever its colours.
    painter.setPen(QPen(unfinishedColor(), 2));
    painter.drawRect(cell.adjusted(1, 1, -1, -1));
  }
  // Same rectangle and width as the unfinished frame, so on a selected unfinished day the
  // selection frame covers the red one.
  if (selected) {
    painter.setPen(QPen(colours.color(QPalette::Highlight), 2));
    painter.drawRect(cell.adjusted(1, 1, -1, -1));
  }
  for (int type = 0; type < kLogTypes; ++type)
    if (!imported_[type].contains(day) && present_[type].contains(day)) paintFileMark(painter, cell, type);
  // Shown only while the widget has focus; focusInEvent and focusOutEvent repaint so it appears
  // and goes.
  if (hasFocus() && day == current_) {
    painter.setPen(QPen(colours.color(QPalette::Text), 1, Qt::DotLine));
    painter.drawRect(cell.adjusted(2, 2, -3, -3));
  }
  // Undoes the clip, font, pen and render hints set since the save above, including
  // paintFileMark's antialiasing change.
  painter.restore();
}

void TYearPlanner::paintFileMark(QPainter& painter, const QRect& cell, int logType) {
  const int left = cell.left();
  const int top = cell.top();
  const int right = cell.left() + cell.width();
  const int bottom = cell.top() + cell.height();
  QPolygon triangle;
  switch (logType) {
    case 0:
      // Each triangle has 4-pixel legs in its type's corner; right - 1 and bottom - 1 are the last
      // pixels inside the cell.
      triangle << QPoint(left, top) << QPoint(left, top + 3) << QPoint(left + 3, top);
      break;
    case 1:
      triangle << QPoint(right - 4, top) << QPoint(right - 1, top + 3) << QPoint(right - 1, top);
      break;
    case 2:
      triangle << QPoint(right - 4, bottom - 1) << QPoint(right - 1, bottom - 4)
               << QPoint(right - 1, bottom - 1);
      break;
    default:
      triangle << QPoint(left, bottom - 4) << QPoint(left, bottom - 1) << QPoint(left + 3, bottom - 1);
      break;
  }
  const QColor colour = fileMarkColor(logType);
  painter.setRenderHint(QPainter::Antialiasing, false);
  // Width 0 is Qt's cosmetic one-pixel pen.
  painter.setPen(QPen(colour, 0));
  painter.setBrush(colour);
  painter.drawPolygon(triangle);
  painter.drawPoints(triangle);  // Qt's outline may leave out a corner pixel
  painter.setBrush(Qt::NoBrush);
}

void TYearPlanner::moveTo(const QDate& day, bool extend) {
  if (!day.isValid()) return;
  // A plain move starts a new one-day selection at the day. With Shift and an anchor set, the
  // anchor stays: click 3 Mar, then Shift-click 7 Mar, and 3 to 7 Mar is selected.
  if (!extend || !anchor_.isValid()) anchor_ = day;
  setCurrentDate(day);
  setSelection(anchor_, day);
}

void TYearPlanner::requestPopup(const QDate& day, const QPoint& globalPosition) {
  if (!day.isValid()) return;
  // Stored before the signal, so handlers reading it already see this day.
  popupDay_ = day;
  // A day inside the selection keeps the whole range for the menu; a day outside replaces the
  // selection with that day alone.
  if (!isSelected(day)) moveTo(day, false);
  emit popupRequested(day, popupMenu_, globalPosition);
  // Shown after the signal, so directly connected handlers act first; with no menu set, nothing
  // pops up.
  if (popupMenu_) popupMenu_->popup(globalPosition);
}

void TYearPlanner::mousePressEvent(QMouseEvent* event) {
  const QPoint position = event->position().toPoint();
  if (event->button() == Qt::LeftButton) {
    if (previousYearRect().contains(position)) {
      setYear(year_ - 1);
      return;
    }
    if (nextYearRect().contains(position)) {
      setYear(year_ + 1);
      return;
    }
  }
  // Only a left press reaches here for the arrows; presses of any button that miss a day go to
  // QWidget's default handling.
  const QDate day = dayAt(position);
  if (!day.isValid()) {
    QWidget::mousePressEvent(event);
    return;
  }
  if (event->button() == Qt::RightButton) {
    requestPopup(day, event->globalPosition().toPoint());
  } else if (event->button() == Qt::LeftButton) {
    moveTo(day, event->modifiers().testFlag(Qt::ShiftModifier));
    // Only a left press on a day starts a drag.
    dragging_ = true;
  }
  event->accept();
}

void TYearPlanner::mouseMoveEvent(QMouseEvent* event) {
  // The drag ends as soon as the left button is no longer held, even if the release happened
  // outside the widget.
  if (!dragging_ || !event->buttons().testFlag(Qt::LeftButton)) {
    dragging_ = false;
    QWidget::mouseMoveEvent(event);
    return;
  }
  const QDate day = dayAt(event->position().toPoint());
  // Moves extend from the press's anchor. Staying within one day repeats nothing, since the day
  // equals current_.
  if (day.isValid() && day != current_) moveTo(day, true);
}

void TYearPlanner::mouseDoubleClickEvent(QMouseEvent* event) {
  const QDate day = dayAt(event->position().toPoint());
  if (!day.isValid()) {
    QWidget::mouseDoubleClickEvent(event);
    return;
  }
  // The double click's first press started a drag; this ends it.
  dragging_ = false;
  requestPopup(day, event->globalPosition().toPoint());
  event->accept();
}

void TYearPlanner::contextMenuEvent(QContextMenuEvent* event) {
  // The mouse opened it already on the press; only the keyboard's menu key comes here.
  if (event->reason() == QContextMenuEvent::Keyboard && current_.isValid() && current_.year() == year_)
    requestPopup(current_, mapToGlobal(cellRect(current_).center()));
  event->accept();
}

void TYearPlanner::keyPressEvent(QKeyEvent* event) {
  const bool extend = event->modifiers().testFlag(Qt::ShiftModifier);
  // With no current date, or one in another year, the keys start from 1 January of the shown year.
  const QDate from = current_.isValid() && current_.year() == year_ ? current_ : QDate(year_, 1, 1);
  const QDate firstOfMonth(from.year(), from.month(), 1);
  QDate to;
  switch (event->key()) {
    case Qt::Key_Left:
      to = from.addDays(-1);
      break;
    case Qt::Key_Right:
      to = from.addDays(1);
      break;
    case Qt::Key_Up:
      // addMonths clamps to the target month's length: Up from 31 Mar 2024 gives 29 Feb 2024.
      to = from.addMonths(-1);
      break;
    case Qt::Key_Down:
      to = from.addMonths(1);
      break;
    case Qt::Key_Home:
      to = firstOfMonth;
      break;
    case Qt::Key_End:
      // The last day of the current month.
      to = firstOfMonth.addDays(firstOfMonth.daysInMonth() - 1);
      break;
    case Qt::Key_PageUp:
      setYear(year_ - 1);
      return;
    case Qt::Key_PageDown:
      setYear(year_ + 1);
      return;
    default:
      QWidget::keyPressEvent(event);
      return;
  }
  // Down from 15 Dec would land in January of the next year, so the date stays 15 Dec.
  if (to.year() != year_) to = from;  // the keys stay within the shown year
  moveTo(to, extend);
}

void TYearPlanner::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  // Repaint so the focus frame on the current day appears.
  update();
}

void TYearPlanner::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  update();
}

}  // namespace kvt
