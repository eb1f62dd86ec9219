/*
 * Tests the list picker. Typing in its search field selects the first entry that starts with the
 * text, ignoring case. OK without a selection shows a message and keeps the window open, and
 * PickFromList reports the chosen index through its out parameter.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>

#include "app/reports/list_window.h"
#include "tests/app/modal_script.h"

namespace kvt {
namespace {

using testing::TModalScript;

TEST(ListWindowTest, TypingSelectsTheFirstEntryWithThatPrefixInAnyCase) {
  Tfrm_List window({"zeta", "Abacus", "abc", "ABD"});
  auto* search = window.findChild<QLineEdit*>("txtSearch");
  ASSERT_TRUE(search);
  search->setText("ab");
  // "ab" matches Abacus at index 1 before abc, because matching ignores case and takes the first
  // hit.
  EXPECT_EQ(window.selectedIndex(), 1);
  search->setText("abd");
  EXPECT_EQ(window.selectedIndex(), 3);
  search->setText("abdx");  // no entry: the selection stays
  EXPECT_EQ(window.selectedIndex(), 3);
  search->setText("");
  // Every entry starts with the empty text, so the first entry is selected.
  EXPECT_EQ(window.selectedIndex(), 0);
  QTest::keyClick(search, Qt::Key_Down);
  EXPECT_EQ(window.selectedIndex(), 1);
}

TEST(ListWindowTest, OKWithoutSelectionSaysSoAndStaysOpen) {
  TModalScript script{TModalScript::Accept()};
  Tfrm_List window({"a"});
  window.show();
  window.btOKClick();
  EXPECT_EQ(script.texts.value(0), "You must select a value.");
  EXPECT_EQ(window.result(), 0);
  EXPECT_TRUE(window.isVisible());
}

TEST(ListWindowTest, PickFromListGivesTheChosenIndex) {
  TModalScript script{[](QWidget* modal) {
    modal->findChild<QLineEdit*>("txtSearch")->setText("b");
    modal->findChild<QPushButton*>("btOK")->click();
  }};
  int index = -1;
  EXPECT_TRUE(PickFromList(nullptr, {"a", "b", "c"}, index));
  EXPECT_EQ(index, 1);
  script.add(TModalScript::Reject());
  // A rejected picker makes PickFromList return false.
  EXPECT_FALSE(PickFromList(nullptr, {"a"}, index));
}

}  // namespace
}  // namespace kvt
