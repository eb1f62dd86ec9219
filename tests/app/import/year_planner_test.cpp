/*
 * Tests the year planner widget by rendering it into an image and sampling pixels of day cells,
 * and by sending mouse and key events at the centres of the cells it reports. Each log type owns
 * one quarter of a cell: an imported day fills that quarter, and a day with only a file present
 * gets a small corner triangle. The fixture shows 2005 at a fixed size, so cell geometry is the
 * same in every test. Tests set day lists, render, then compare colours.
 */
#include "app/import/year_planner.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

namespace kvt {
namespace {

// Log type indexes as passed to setImportedDays and setPresentDays.
constexpr int kSMTP = 0, kPOP3 = 1, kAS = 2, kAV = 3;

// Expected cell colours: blue for SMTP, red for POP3, green for anti-spam, and yellow anti-virus
// fill with an orange corner mark.
const QColor kBlue(0, 0, 255);
const QColor kRed(255, 0, 0);
const QColor kGreen(0, 128, 0);
const QColor kYellow(255, 255, 0);
const QColor kOrange(255, 204, 0);

// The drawing rules count a cell's right and bottom just outside it.
struct TBounds {
  int left, top, right, bottom, centreX, centreY;
};
// QRect::right() is left+width-1, so right and bottom are computed by hand: a cell at x 10 with
// width 20 gives right 30 and centreX 20.
TBounds BoundsOf(const QRect& cell) {
  const int right = cell.left() + cell.width();
  const int bottom = cell.top() + cell.height();
  return {cell.left(), cell.top(), right, bottom, (cell.left() + right) / 2, (cell.top() + bottom) / 2};
}

class YearPlannerTest : public ::testing::Test {
 protected:
  // A fixed 1200 by 430 size and the year 2005 keep cell positions the same in every test.
  YearPlannerTest() {
    planner.resize(1200, 430);
    planner.setYear(2005);
  }

  QImage render() {
    QImage image(planner.size(), QImage::Format_RGB32);
    // Magenta marks any pixel the planner leaves unpainted.
    image.fill(Qt::magenta);
    planner.render(&image);
    return image;
  }
  static QColor at(const QImage& image, int x, int y) { return image.pixelColor(x, y); }

  // Sends the event at the centre of the day's cell, with the button also in the pressed-buttons
  // state.
  void mouse(QEvent::Type type, Qt::MouseButton button, const QDate& day,
             Qt::KeyboardModifiers modifiers = {}) {
    const QPoint position = planner.cellRect(day).center();
    QMouseEvent event(type, position, planner.mapToGlobal(position), button, button, modifiers);
    QApplication::sendEvent(&planner, &event);
  }
  void key(int keyCode, Qt::KeyboardModifiers modifiers = {}) {
    QKeyEvent event(QEvent::KeyPress, keyCode, modifiers);
    QApplication::sendEvent(&planner, &event);
  }

  TYearPlanner planner;
  const QDate newYear{2005, 1, 1};
};

TEST_F(YearPlannerTest, DaysSitInTheColumnOfTheirWeekday) {
  // 1 January 2005 was a Saturday, 1 February a Tuesday, 1 May a Sunday.
  EXPECT_EQ(TYearPlanner::columnOf(newYear), 5);
  EXPECT_EQ(TYearPlanner::columnOf(QDate(2005, 2, 1)), 1);
  // Columns count weekdays from Monday at 0: May 2005 starts on a Sunday at column 6, so the 31st
  // is 6 + 30 = 36.
  EXPECT_EQ(TYearPlanner::columnOf(QDate(2005, 5, 31)), 36);
  const QRect cell = planner.cellRect(newYear);
  ASSERT_FALSE(cell.isEmpty());
  EXPECT_EQ(planner.dayAt(cell.center()), newYear);
  EXPECT_EQ(planner.dayAt(cell.topLeft()), newYear);
  EXPECT_FALSE(planner.dayAt(cell.topLeft() - QPoint(1, 1)).isValid()) << "a grid line is no day";
  EXPECT_TRUE(planner.cellRect(QDate(2006, 1, 1)).isEmpty()) << "another year is not shown";
  // One cell width plus one to the left of 1 January lands on the blank Friday cell before the
  // month starts.
  const QPoint dayBefore = cell.center() - QPoint(cell.width() + 1, 0);
  EXPECT_FALSE(planner.dayAt(dayBefore).isValid()) << "the cells before the first of a month are no days";
}

// Imported SMTP and present POP3 on the same day show both marks in one cell.
TEST_F(YearPlannerTest, ImportedSMTPAndPresentPOP3ShowABlueQuarterAndARedTriangle) {
  planner.setImportedDays(kSMTP, {newYear});
  planner.setPresentDays(kPOP3, {newYear});
  const QImage image = render();
  const TBounds cell = BoundsOf(planner.cellRect(newYear));

  // The top-left quarter is blue wherever the day number is not.
  EXPECT_EQ(at(image, cell.left, cell.top), kBlue);
  EXPECT_EQ(at(image, cell.left + 1, cell.top + 1), kBlue);
  // centreX - 1 is the last column of the quarter, since BoundsOf rounds the centre down.
  EXPECT_EQ(at(image, cell.centreX - 1, cell.top), kBlue);
  EXPECT_EQ(at(image, cell.left, cell.centreY - 1), kBlue);
  EXPECT_NE(at(image, cell.centreX, cell.top + 5), kBlue) << "the blue stops at the centre";
  EXPECT_NE(at(image, cell.left + 1, cell.centreY + 1), kBlue);

  // The red triangle has legs of 3 pixels in the top-right corner; the rest of the quarter is plain.
  EXPECT_EQ(at(image, cell.right - 1, cell.top), kRed);
  EXPECT_EQ(at(image, cell.right - 2, cell.top + 1), kRed);
  EXPECT_EQ(at(image, cell.right - 1, cell.top + 3), kRed);
  EXPECT_NE(at(image, cell.right - 1, cell.top + 5), kRed);
  // Four columns left of the corner is beyond the 3-pixel legs.
  EXPECT_NE(at(image, cell.right - 5, cell.top + 2), kRed);
  EXPECT_NE(at(image, cell.centreX + 1, cell.top + 1), kRed) << "a file present does not fill the quarter";
}

// Each type is checked on 15 March as imported and on 16 March as present only. The imported day
// is also listed as present, and its corner keeps the fill colour, so the imported quarter hides
// the present mark.
TEST_F(YearPlannerTest, EachLogTypeHasItsQuarterAndItsCorner) {
  struct Case {
    const char* name;
    int logType;
    QColor fill;
    QColor mark;
    // A point well inside the quarter, away from the day number, and the mark's corner pixel.
    QPoint (*quarterPoint)(const TBounds&);
    QPoint (*cornerPoint)(const TBounds&);
  } const cases[] = {
      {"SMTP", kSMTP, kBlue, kBlue, [](const TBounds& c) { return QPoint(c.left + 1, c.top + 1); },
       [](const TBounds& c) { return QPoint(c.left, c.top); }},
      {"POP3", kPOP3, kRed, kRed, [](const TBounds& c) { return QPoint(c.right - 2, c.top + 1); },
       [](const TBounds& c) { return QPoint(c.right - 1, c.top); }},
      {"anti-spam", kAS, kGreen, kGreen, [](const TBounds& c) { return QPoint(c.right - 2, c.bottom - 2); },
       [](const TBounds& c) { return QPoint(c.right - 1, c.bottom - 1); }},
      {"anti-virus", kAV, kYellow, kOrange, [](const TBounds& c) { return QPoint(c.left + 1, c.bottom - 2); },
       [](const TBounds& c) { return QPoint(c.left, c.bottom - 1); }},
  };
  const QDate importedDay(2005, 3, 15);
  const QDate presentDay(2005, 3, 16);
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    // Empties every list so the previous case's marks do not carry over.
    planner.clearDays();
    planner.setImportedDays(test.logType, {importedDay});
    planner.setPresentDays(test.logType, {presentDay, importedDay});
    const QImage image = render();

    const TBounds imported = BoundsOf(planner.cellRect(importedDay));
    EXPECT_EQ(at(image, test.quarterPoint(imported).x(), test.quarterPoint(imported).y()), test.fill);
    EXPECT_EQ(at(image, test.cornerPoint(imported).x(), test.cornerPoint(imported).y()), test.fill)
        << "imported: the quarter, no mark";

    const TBounds present = BoundsOf(planner.cellRect(presentDay));
    EXPECT_EQ(at(image, test.cornerPoint(present).x(), test.cornerPoint(present).y()), test.mark);
    const QPoint corner = test.cornerPoint(present);
    // Steps four pixels from the corner toward the centre on both axes: a corner on the right edge
    // moves left, which puts the point past the 3-pixel legs.
    const QPoint inward(corner.x() + (corner.x() > present.centreX ? -4 : 4),
                        corner.y() + (corner.y() > present.centreY ? -4 : 4));
    EXPECT_NE(at(image, inward.x(), inward.y()), test.mark) << "a present file is only a small triangle";
  }
}

// Neighbouring days in other lists must not bleed into the 15 June cell: every pixel is compared
// with all log colours, and the interior shows the palette's Base colour.
TEST_F(YearPlannerTest, ADayInNoListStaysPlain) {
  const QDate plainDay(2005, 6, 15);
  planner.setImportedDays(kSMTP, {QDate(2005, 6, 14)});
  planner.setPresentDays(kAV, {QDate(2005, 6, 16)});
  const QImage image = render();
  const QRect cell = planner.cellRect(plainDay);
  const QColor logColours[] = {kBlue, kRed, kGreen, kYellow, kOrange};
  int coloured = 0;
  // QRect's right and bottom are inclusive, so these loops cover exactly the cell.
  for (int y = cell.top(); y <= cell.bottom(); ++y)
    for (int x = cell.left(); x <= cell.right(); ++x)
      for (const QColor& colour : logColours)
        if (at(image, x, y) == colour) ++coloured;
  EXPECT_EQ(coloured, 0);
  EXPECT_EQ(at(image, cell.left() + 1, cell.top() + 1), planner.palette().color(QPalette::Base));
}

// popupRequested is emitted before the menu shows, so the handler can enable items for the clicked
// day; popupDay keeps that day.
TEST_F(YearPlannerTest, ARightClickRemembersTheDayAndOpensTheMenu) {
  QMenu menu;
  QAction* deleteDay = menu.addAction("Delete day");
  planner.setPopupMenu(&menu);
  planner.setImportedDays(kPOP3, {QDate(2005, 4, 2)});
  QDate requested;
  QObject::connect(&planner, &TYearPlanner::popupRequested,
                   [&](const QDate& day, QMenu* popup, const QPoint&) {
                     requested = day;
                     // The window enables the items before the menu shows.
                     EXPECT_FALSE(popup->isVisible());
                     deleteDay->setEnabled(planner.isImported(kPOP3, day));
                   });

  mouse(QEvent::MouseButtonPress, Qt::RightButton, QDate(2005, 4, 2));
  EXPECT_EQ(requested, QDate(2005, 4, 2));
  EXPECT_EQ(planner.popupDay(), QDate(2005, 4, 2));
  EXPECT_TRUE(deleteDay->isEnabled());
  EXPECT_TRUE(menu.isVisible());
  menu.close();

  // A left double click on 3 April also opens the menu; POP3 is not imported that day, so the item
  // ends disabled.
  mouse(QEvent::MouseButtonDblClick, Qt::LeftButton, QDate(2005, 4, 3));
  EXPECT_EQ(requested, QDate(2005, 4, 3)) << "a double click opens it too";
  EXPECT_FALSE(deleteDay->isEnabled());
  menu.close();

  requested = {};
  // Two pixels above the bottom-left corner is expected to hit no day cell.
  const QPoint outside(2, planner.height() - 2);
  QMouseEvent press(QEvent::MouseButtonPress, outside, planner.mapToGlobal(outside), Qt::RightButton,
                    Qt::RightButton, Qt::NoModifier);
  QApplication::sendEvent(&planner, &press);
  EXPECT_FALSE(requested.isValid()) << "a press outside any day does nothing";
}

TEST_F(YearPlannerTest, MouseAndKeysSelectADayOrARange) {
  mouse(QEvent::MouseButtonPress, Qt::LeftButton, QDate(2005, 2, 10));
  EXPECT_EQ(planner.selectionStart(), QDate(2005, 2, 10));
  EXPECT_EQ(planner.selectionEnd(), QDate(2005, 2, 10));

  // Shift extends from the plain click, and the endpoints come back ordered: 3 to 10 February.
  mouse(QEvent::MouseButtonPress, Qt::LeftButton, QDate(2005, 2, 3), Qt::ShiftModifier);
  EXPECT_EQ(planner.selectionStart(), QDate(2005, 2, 3));
  EXPECT_EQ(planner.selectionEnd(), QDate(2005, 2, 10));

  // The anchor stays at the plain click on 10 February. The current date, set to 3 February by the
  // shift-click, moves one month row down to 3 March, so the range becomes 10 February to 3 March.
  key(Qt::Key_Down, Qt::ShiftModifier);
  EXPECT_EQ(planner.currentDate(), QDate(2005, 3, 3));
  EXPECT_EQ(planner.selectionStart(), QDate(2005, 2, 10));
  EXPECT_EQ(planner.selectionEnd(), QDate(2005, 3, 3));

  // An arrow without Shift collapses the selection onto the new current day.
  key(Qt::Key_Right);
  EXPECT_EQ(planner.selectionStart(), QDate(2005, 3, 4));
  EXPECT_EQ(planner.selectionEnd(), QDate(2005, 3, 4));

  // On the last day of the year, Right has nowhere to go and leaves the date unchanged.
  planner.setCurrentDate(QDate(2005, 12, 31));
  key(Qt::Key_Right);
  EXPECT_EQ(planner.currentDate(), QDate(2005, 12, 31)) << "the keys stay in the shown year";
}

// PageDown shows the next year, emits yearChanged and clears the selection; setting the year
// already shown keeps it.
TEST_F(YearPlannerTest, ChangingTheYearClearsTheSelectionAndTellsTheWindow) {
  int shownYear = 0;
  QObject::connect(&planner, &TYearPlanner::yearChanged, [&](int year) { shownYear = year; });
  planner.setSelection(QDate(2005, 1, 5), QDate(2005, 1, 9));
  key(Qt::Key_PageDown);
  EXPECT_EQ(planner.year(), 2006);
  EXPECT_EQ(shownYear, 2006);
  EXPECT_FALSE(planner.selectionStart().isValid());
  planner.setYear(2006);
  EXPECT_EQ(planner.year(), 2006);
}

}  // namespace
}  // namespace kvt
