/*
 * Tests the single progress window. ShowProgress creates it or reuses it, and close() is refused
 * while it shows. Cancel sets a flag that the next ShowProgress clears, and HideProgress removes
 * the window.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "app/reports/progress_window.h"

namespace kvt {
namespace {

TEST(ProgressWindowTest, ShowsOneWindowThatRefusesToCloseAndRemembersCancel) {
  ShowProgress("Busy", 50, true);
  Tfrm_Progress* window = ProgressWindow();
  ASSERT_TRUE(window);
  EXPECT_EQ(window->windowTitle(), "Busy");
  EXPECT_EQ(window->pb->maximum(), 50);
  EXPECT_EQ(window->lbFilename->text(), "Initializing...");
  EXPECT_FALSE(window->close());
  EXPECT_FALSE(ProgressCancelled());
  window->btCancel->click();
  EXPECT_TRUE(ProgressCancelled());
  // Passing false hides the Cancel button, and showing again keeps the same window.
  ShowProgress("", 100, false);
  EXPECT_EQ(ProgressWindow(), window) << "one window at a time";
  EXPECT_FALSE(ProgressCancelled());
  EXPECT_TRUE(window->btCancel->isHidden());
  HideProgress();
  EXPECT_EQ(ProgressWindow(), nullptr);
}

}  // namespace
}  // namespace kvt
