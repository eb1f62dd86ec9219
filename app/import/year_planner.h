#pragma once

#include <QDate>
#include <QMenu>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <array>

namespace kvt {

// The import window's year calendar: one row per month, 37 day columns (the first day of each
// month falls in the column of its weekday, Monday first), a heading row of weekday letters and
// a column of month names; the top-left corner shows the year with arrows to change it.
//
// Each day cell shows, per log type (0 SMTP, 1 POP3, 2 anti-spam, 3 anti-virus), whether the day
// is in the database (a coloured quarter: SMTP top-left blue, POP3 top-right red, anti-spam
// bottom-right green, anti-virus bottom-left yellow; the day number stays readable over them)
// and, for a type not imported, whether a log file exists (a small triangle in the quarter's
// outer corner, anti-virus in orange). A day in no list is drawn plain.
//
// A day or a range of days is selected with the mouse (click, drag, Shift+click) or the keyboard
// (arrows, Home/End, Shift to extend; PageUp/PageDown change the year). A right-button press or
// a double click on a day, or the menu key, remembers the day (popupDay), raises popupRequested
// and then opens popupMenu() there, so a slot connected directly can enable the menu's items.
// User-interface thread only.
class TYearPlanner : public QWidget {
  Q_OBJECT
  Q_PROPERTY(int year READ year WRITE setYear NOTIFY yearChanged)

 public:
  static constexpr int kMonths = 12;
  static constexpr int kColumns = 37;  // a month starting on Sunday, 31 days long
  static constexpr int kLogTypes = 4;

  explicit TYearPlanner(QWidget* parent = nullptr);

  int year() const { return year_; }
  // Shows another year; the selection is cleared and the current day moves to the new year.
  void setYear(int year);

  // The days of each log type that are in the database, and those with a log file present.
  void setImportedDays(int logType, const QSet<QDate>& days);
  void setPresentDays(int logType, const QSet<QDate>& days);
  // The days with an import that did not finish (failed, or its program was stopped): a red frame.
  void setUnfinishedDays(const QSet<QDate>& days);
  bool isUnfinished(const QDate& day) const { return unfinished_.contains(day); }
  static QColor unfinishedColor();
  void clearDays();
  bool isImported(int logType, const QDate& day) const;
  bool isPresent(int logType, const QDate& day) const;

  // Quarter fill, triangle and day number colours of a log type.
  static QColor logTypeColor(int logType);
  static QColor fileMarkColor(int logType);
  static QColor logTypeTextColor(int logType);

  // The day the keyboard works on; invalid when none.
  QDate currentDate() const { return current_; }
  void setCurrentDate(const QDate& day);
  // The selected range, first day first; both invalid when nothing is selected.
  QDate selectionStart() const;
  QDate selectionEnd() const;
  void setSelection(const QDate& from, const QDate& to);
  void clearSelection();
  bool isSelected(const QDate& day) const;

  // The cell of a day of the shown year in widget coordinates (empty for other days), and the
  // day under a point (invalid outside day cells).
  QRect cellRect(const QDate& day) const;
  QDate dayAt(const QPoint& position) const;
  // Column of a day in its month row: weekday of the month's first day (Monday 0) + day - 1.
  static int columnOf(const QDate& day);

  void setPopupMenu(QMenu* menu) { popupMenu_ = menu; }
  QMenu* popupMenu() const { return popupMenu_; }
  // The day of the last popup request; invalid before the first.
  QDate popupDay() const { return popupDay_; }
  // What a right click on the day does: remember it, select it, raise popupRequested, open the menu.
  void requestPopup(const QDate& day, const QPoint& globalPosition);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 signals:
  void yearChanged(int year);
  void currentDateChanged(const QDate& day);
  void selectionChanged(const QDate& from, const QDate& to);
  void popupRequested(const QDate& day, QMenu* menu, const QPoint& globalPosition);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  struct TGrid {
    int left = 0;  // of the first day column
    int top = 0;   // of the January row
    int cellWidth = 0;
    int cellHeight = 0;
  };
  TGrid grid() const;
  int monthColumnWidth() const;
  int headingHeight() const;
  QRect cornerRect() const;
  QRect previousYearRect() const;
  QRect nextYearRect() const;
  QRect gridCell(const TGrid& grid, int monthIndex, int column) const;
  QDate dateAt(int month, int column) const;

  void paintHeadings(QPainter& painter, const TGrid& grid);
  void paintDay(QPainter& painter, const QRect& cell, const QDate& day);
  void paintFileMark(QPainter& painter, const QRect& cell, int logType);

  // Moves the current day; with extend the selection runs from the anchor to it.
  void moveTo(const QDate& day, bool extend);

  int year_;
  std::array<QSet<QDate>, kLogTypes> imported_;
  std::array<QSet<QDate>, kLogTypes> present_;
  QSet<QDate> unfinished_;
  QDate current_;
  QDate anchor_;
  QDate selectionFrom_;
  QDate selectionTo_;
  QDate popupDay_;
  bool dragging_ = false;
  QPointer<QMenu> popupMenu_;
};

}  // namespace kvt
