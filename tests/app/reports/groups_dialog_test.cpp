/*
 * Tests the group list dialog, the editor for a single group and the loading of the application's
 * group file. Each fixture test starts with two groups in the shared GroupList() and no groups
 * file on disk. Any modal window that the code under test opens is answered by TModalScript steps,
 * which are queued before the call that opens it. The tests check which changes reach GroupList()
 * at once and which reach the file only through OK.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QMessageBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>

#include "app/reports/group_dialog.h"
#include "app/reports/groups_dialog.h"
#include "tests/app/modal_script.h"
#include "tests/support/temp_dir.h"

namespace kvt {
namespace {

using testing::TModalScript;

class GroupsDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QFile::remove(GroupsFile());
    // The second item of Sales holds a comma, which is why the list column shows it in quotes in
    // the first test.
    GroupList() = {std::make_shared<TGroup>(TGroup{"Sales", {"joe@a.com", "b,c.org"}}),
                   std::make_shared<TGroup>(TGroup{"Staff", {"ann@"}})};
  }
  void TearDown() override {
    QFile::remove(GroupsFile());
    // GroupList() is shared by every test in the program, so it is emptied here to keep these
    // groups out of later tests.
    GroupList().clear();
  }
  // A step that fills the group editor and confirms it.
  static TModalScript::TStep editGroup(const QString& name, const QString& items) {
    // The lambda copies name and items because the step runs later, when the editor opens, after
    // this function has returned.
    return [name, items](QWidget* modal) {
      modal->findChild<QLineEdit*>("txtName")->setText(name);
      modal->findChild<QPlainTextEdit*>("mem")->setPlainText(items);
      modal->findChild<QPushButton*>("btOK")->click();
    };
  }
};

TEST_F(GroupsDialogTest, ListShowsGroupsAndItemsAndOKSavesTheChoice) {
  Tfrm_Groups dialog;
  ASSERT_EQ(dialog.lstv->topLevelItemCount(), 2);
  EXPECT_EQ(dialog.lstv->topLevelItem(0)->text(1), "joe@a.com,\"b,c.org\"");
  EXPECT_TRUE(dialog.btOK->isEnabled());
  dialog.lstv->setCurrentItem(dialog.lstv->topLevelItem(1));
  dialog.btOK->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.chosenIndex(), 1);
  // Reading the file back proves that OK wrote both groups, not only the chosen one.
  TGroupList read;
  LoadGroups(GroupsFile(), read);
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[1]->Items, QStringList{"ann@"});
}

TEST_F(GroupsDialogTest, AddedGroupStaysAfterCancelButReachesTheFileOnlyThroughOK) {
  {
    TModalScript steps{editGroup("New", "x.org\n  \nuser@y.org\n")};
    Tfrm_Groups dialog;
    dialog.btAddClick();
    EXPECT_EQ(steps.unexpected, 0);
    ASSERT_EQ(dialog.lstv->topLevelItemCount(), 3);
    EXPECT_EQ(dialog.lstv->topLevelItem(2)->text(0), "New");
    dialog.btCancel->click();
  }
  // The added group is in the shared list even after Cancel, yet no file exists: only OK saves.
  ASSERT_EQ(GroupList().size(), 3u);
  EXPECT_EQ(GroupList()[2]->Items, (QStringList{"x.org", "user@y.org"}));
  EXPECT_FALSE(QFile::exists(GroupsFile()));
}

TEST_F(GroupsDialogTest, DeleteAsksAndNoneChoosesNothing) {
  // Two answers for two questions. The first delete is refused with No and the second is confirmed
  // with Yes. Both act on the selected group, which is Sales, so Staff is left.
  TModalScript steps{TModalScript::Press(QMessageBox::No), TModalScript::Press(QMessageBox::Yes)};
  Tfrm_Groups dialog;
  dialog.btDeleteClick();
  EXPECT_EQ(GroupList().size(), 2u);
  EXPECT_EQ(steps.texts.value(0), "Do you want to delete the group \"Sales\" ?");
  EXPECT_EQ(steps.captions.value(0), "Elimina gruppo");
  dialog.btDeleteClick();
  ASSERT_EQ(GroupList().size(), 1u);
  EXPECT_EQ(GroupList()[0]->Name, "Staff");
  dialog.btNone->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  // None closes with Accepted but gives index -1, and it writes no file.
  EXPECT_EQ(dialog.chosenIndex(), -1);
  EXPECT_FALSE(QFile::exists(GroupsFile()));
}

TEST_F(GroupsDialogTest, EmptyListDisablesOKModifyDelete) {
  GroupList().clear();
  Tfrm_Groups dialog;
  EXPECT_FALSE(dialog.btOK->isEnabled());
  EXPECT_FALSE(dialog.btModify->isEnabled());
  EXPECT_FALSE(dialog.btDelete->isEnabled());
  EXPECT_TRUE(dialog.btNone->isEnabled());
}

TEST_F(GroupsDialogTest, GroupEditorEnablesOKForANameAndLinesAndDropsBlankLines) {
  Tfrm_Group editor;
  EXPECT_FALSE(editor.btOK->isEnabled());
  editor.txtName->setText("  ");
  editor.mem->setPlainText("a");
  EXPECT_FALSE(editor.btOK->isEnabled());
  editor.txtName->setText("Name");
  // Setting the name alone leaves OK as it was, because only a memo change recomputes it, so the
  // memo is set again below.
  EXPECT_FALSE(editor.btOK->isEnabled()) << "only the memo re-evaluates";
  editor.mem->setPlainText("  \n ");
  // A memo of whitespace lines counts as having lines, so OK is enabled even though every line is
  // blank.
  EXPECT_TRUE(editor.btOK->isEnabled()) << "blank lines are lines";

  TGroup group{"Old", {"x"}};
  TModalScript steps{editGroup("Renamed", "  \n")};
  // EditGroup writes the editor's result into group; the memo's only line is blank, so the item
  // list ends up empty.
  EXPECT_TRUE(EditGroup(nullptr, group));
  EXPECT_EQ(group.Name, "Renamed");
  EXPECT_TRUE(group.Items.isEmpty());
}

}  // namespace
}  // namespace kvt

namespace kvt {
namespace {

// A groups.dat the program cannot read is set aside with a message, never overwritten.
TEST(ApplicationGroups, ADamagedFileIsSetAsideWithAMessage) {
  QFile::remove(GroupsFile() + ".bad");
  {
    QFile file(GroupsFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray("\x01\x02 random \x80\x81", 12));
  }
  // A non-empty list before the load shows that a failed load empties it rather than keeping the
  // old groups.
  GroupList() = {std::make_shared<TGroup>()};
  const QString error = LoadApplicationGroups();
  EXPECT_EQ(error,
            QStringLiteral("Error reading \"%1\": The file holds no \"[GROUP]\" line: it is not a group list "
                           "file.\nThe list starts empty; the file was kept as \"%1.bad\".")
                .arg(GroupsFile()));
  EXPECT_TRUE(GroupList().empty());
  EXPECT_FALSE(QFile::exists(GroupsFile()));
  EXPECT_TRUE(QFile::exists(GroupsFile() + ".bad"));
  QFile::remove(GroupsFile() + ".bad");
  // With the file moved aside, the next load finds no file and returns an empty string.
  EXPECT_EQ(LoadApplicationGroups(), QString()) << "a missing file is no error";
}

}  // namespace
}  // namespace kvt
