/*
 * Tests TClosablePanel inside a vertical layout above a stretch. Its height is the closed height
 * while collapsed and the opened height while expanded; with an opened height of 0 it is the
 * header plus 2 plus the body's size hint. Expand and collapse signals fire only when the state
 * changes, collapsing takes the focus from the body's controls, and the mouse toggles it with a
 * left press on the box or a left double-click on the header.
 */
#include "app/shell/closable_panel.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace kvt {
namespace {

// Closed height in pixels, given to setClosedHeight and used for the header.
constexpr int kHeader = 18;
// Opened height in pixels, given to setOpenedHeigth.
constexpr int kOpened = 120;

// A window with the panel on top of a stretch, as the windows stack them; a line edit inside.
class ClosablePanelTest : public ::testing::Test {
 protected:
  ClosablePanelTest() {
    window.resize(400, 400);
    // The stretch added below the panel keeps the layout from growing the panel to fill the
    // 400-pixel window.
    auto* layout = new QVBoxLayout(&window);
    panel = new TClosablePanel("Options", &window);
    panel->setClosedHeight(kHeader);
    panel->setOpenedHeigth(kOpened);
    edit = new QLineEdit(panel->body());
    auto* bodyLayout = new QVBoxLayout(panel->body());
    bodyLayout->addWidget(edit);
    layout->addWidget(panel);
    layout->addStretch(1);
    // Counters let the tests check how many times each signal fired.
    QObject::connect(panel, &TClosablePanel::OnExpand, [this] { ++expands; });
    QObject::connect(panel, &TClosablePanel::OnCollapse, [this] { ++collapses; });
  }

  void showAndLayOut() {
    window.show();
    settle();
  }
  void settle() {
    QApplication::processEvents();
    // activate() applies the layout at once, so heights and geometries can be read straight after
    // a change.
    window.layout()->activate();
  }
  void mouse(QEvent::Type type, Qt::MouseButton button, QPoint position) {
    // The event carries the panel-local point and its global counterpart, with the same button as
    // both the trigger and the held-buttons state.
    QMouseEvent event(type, position, panel->mapToGlobal(position), button, button, Qt::NoModifier);
    // sendEvent delivers synchronously, so the panel's state has changed when it returns.
    QApplication::sendEvent(panel, &event);
    settle();
  }

  QWidget window;
  TClosablePanel* panel = nullptr;
  QLineEdit* edit = nullptr;
  int expands = 0;
  int collapses = 0;
};

TEST_F(ClosablePanelTest, CreatedCollapsedShowsOnlyItsHeader) {
  // Collapsed before the first show, so the panel is laid out collapsed from the start.
  panel->setExpanded(false);
  showAndLayOut();
  EXPECT_EQ(panel->height(), kHeader);
  EXPECT_EQ(panel->minimumHeight(), kHeader);
  EXPECT_FALSE(panel->body()->isVisible());
  EXPECT_FALSE(edit->isVisible());
}

TEST_F(ClosablePanelTest, ExpandedPutsTheBodyBelowTheHeader) {
  showAndLayOut();
  EXPECT_EQ(panel->height(), kOpened);
  EXPECT_TRUE(edit->isVisible());
  EXPECT_GE(panel->body()->geometry().top(), kHeader);
  // bottom() is the last pixel row, so a body inside 120 pixels ends at row 119 at most.
  EXPECT_LE(panel->body()->geometry().bottom(), kOpened - 1);
}

TEST_F(ClosablePanelTest, CollapsingTakesTheFocusFromItsControls) {
  showAndLayOut();
  // The window must be active before the line edit can actually take the focus.
  window.activateWindow();
  edit->setFocus();
  QApplication::processEvents();
  ASSERT_EQ(window.focusWidget(), edit);

  panel->setExpanded(false);
  // Both the window's and the application's focus widget are null, so the focus was not handed to
  // another widget.
  EXPECT_EQ(window.focusWidget(), nullptr);
  EXPECT_EQ(QApplication::focusWidget(), nullptr);
  EXPECT_FALSE(edit->hasFocus());
}

TEST_F(ClosablePanelTest, OpenedHeightWaitsForTheNextExpand) {
  panel->setExpanded(false);
  showAndLayOut();
  // While collapsed, the new opened height is only stored; the panel keeps its closed height.
  panel->setOpenedHeigth(150);
  settle();
  EXPECT_EQ(panel->height(), kHeader);

  panel->setExpanded(true);
  settle();
  EXPECT_EQ(panel->height(), 150);
  panel->setOpenedHeigth(90);
  settle();
  EXPECT_EQ(panel->height(), 90) << "while expanded it applies at once";
}

TEST_F(ClosablePanelTest, SignalsFollowRealChangesOnly) {
  showAndLayOut();
  // The panel is already expanded here, so this call emits nothing.
  panel->setExpanded(true);
  EXPECT_EQ(expands + collapses, 0);
  panel->setExpanded(false);
  // A repeated collapse is not a change and emits no second signal.
  panel->setExpanded(false);
  panel->setExpanded(true);
  EXPECT_EQ(collapses, 1);
  EXPECT_EQ(expands, 1);
}

TEST_F(ClosablePanelTest, ClosedHeightMovesTheHeaderAndTheMinimum) {
  panel->setExpanded(false);
  showAndLayOut();
  panel->setClosedHeight(24);
  settle();
  // Changing the closed height applies at once while collapsed.
  EXPECT_EQ(panel->height(), 24);
  EXPECT_EQ(panel->minimumHeight(), 24);
  // The 9-pixel box sits at m = (24 - 9) div 2 from the top, m + 9 from the left.
  EXPECT_EQ(panel->boxRect(), QRect(7 + 9, 7, 9, 9));
}

TEST_F(ClosablePanelTest, MouseTogglesOnTheBoxOrByDoubleClickOnTheHeader) {
  showAndLayOut();
  // Box center, a header point 20 pixels from the right edge away from the box, and a body point
  // 30 pixels below the header.
  const QPoint box = panel->boxRect().center();
  const QPoint header(panel->width() - 20, kHeader / 2);
  const QPoint body(panel->width() / 2, kHeader + 30);
  struct Case {
    const char* name;
    QEvent::Type type;
    Qt::MouseButton button;
    QPoint position;
    bool toggles;
  } const cases[] = {
      {"left press on the box", QEvent::MouseButtonPress, Qt::LeftButton, box, true},
      {"right press on the box", QEvent::MouseButtonPress, Qt::RightButton, box, false},
      {"left press on the header", QEvent::MouseButtonPress, Qt::LeftButton, header, false},
      {"double-click on the header", QEvent::MouseButtonDblClick, Qt::LeftButton, header, true},
      {"double-click on the body", QEvent::MouseButtonDblClick, Qt::LeftButton, body, false},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    // Each case starts from the expanded state, so toggles means it ends collapsed at kHeader.
    panel->setExpanded(true);
    settle();
    mouse(test.type, test.button, test.position);
    EXPECT_EQ(panel->isExpanded(), !test.toggles);
    EXPECT_EQ(panel->height(), test.toggles ? kHeader : kOpened);
  }
  // After the loop the panel is expanded, so this press collapses it and the next one reopens it.
  mouse(QEvent::MouseButtonPress, Qt::LeftButton, box);
  ASSERT_FALSE(panel->isExpanded());
  mouse(QEvent::MouseButtonPress, Qt::LeftButton, box);
  EXPECT_TRUE(panel->isExpanded()) << "a second click opens it again";
  EXPECT_EQ(panel->height(), kOpened);
}

TEST_F(ClosablePanelTest, WithoutAnOpenedHeightItFitsItsBody) {
  panel->setOpenedHeigth(0);
  showAndLayOut();
  // For example, with the 18-pixel header the height is 20 plus the body's size-hint height.
  const int fitting = kHeader + 2 + panel->body()->sizeHint().height();
  EXPECT_EQ(panel->height(), fitting);
  panel->setExpanded(false);
  settle();
  EXPECT_EQ(panel->height(), kHeader);
}

}  // namespace
}  // namespace kvt
