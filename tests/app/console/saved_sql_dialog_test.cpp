/*
 * Tests the saved-query dialog in open and save modes against the shared SavedQueries list and its
 * file. SetUp deletes the file and fills the list with three queries: two MySQL, one Access.
 * TModalScript answers the dialog's message boxes in the order given and records their texts and
 * captions. The tests check that edits reach the list only when OK accepts, and that the file is
 * written on OK but not on cancel.
 */
#include "app/console/saved_sql_dialog.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "tests/app/modal_script.h"

namespace kvt {
namespace {

using testing::TModalScript;

class SavedSQLDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Removing the file keeps one left by an earlier test from reaching savedFileNames or the file
    // checks.
    QFile::remove(SavedQueriesFileName());
    // SavedQueries() is one list for every test in the process, so it is emptied before and after
    // each test.
    SavedQueries().Clear();
    add("Daily", ssMySQL, {"select 1", "  from smtp"});
    add("Access one", ssMSAccess, {"select 2"});
    add("Weekly", ssMySQL, {"select 3"});
  }
  void TearDown() override {
    SavedQueries().Clear();
  }
  static void add(const QString& name, TSQLSyntax syntax, const QStringList& lines) {
    // AddQuery returns the new item, and name and syntax are set on it afterwards. Positions 0, 1,
    // 2 follow the order of the add calls.
    TSQLHistoryItem& item = SavedQueries().AddQuery(lines);
    item.Name = name;
    item.SQLSyntax = syntax;
  }
  // The names shown in column 0, in list order; the syntax filter can hide rows.
  static QStringList rows(const Tfrm_SavedSQL& dialog) {
    QStringList names;
    for (int i = 0; i < dialog.lstv->topLevelItemCount(); ++i) names << dialog.lstv->topLevelItem(i)->text(0);
    return names;
  }
  static QStringList savedFileNames() {
    // A fresh history read from disk, so it shows what was written, not the list in memory.
    TSQLHistory file;
    file.LoadFromFile(SavedQueriesFileName());
    QStringList names;
    for (int i = 0; i < file.Count(); ++i) names << file.Item(i).Name;
    return names;
  }
  static void select(Tfrm_SavedSQL& dialog, const QString& name) {
    const auto found = dialog.lstv->findItems(name, Qt::MatchExactly, 0);
    // A failed ASSERT returns from this helper only; the calling test goes on.
    ASSERT_EQ(found.size(), 1) << name.toStdString();
    dialog.lstv->setCurrentItem(found.front());
  }

  // The dialect of the console that opens the dialog.
  static constexpr TSQLSyntax kConsoleSyntax = ssMySQL;
};

TEST_F(SavedSQLDialogTest, ListsTheCurrentSyntaxUntilAllAreShown) {
  // Open mode hides the save panel. Filter index 1 shows only MySQL rows, index 0 shows all, index
  // 2 shows the Access one.
  Tfrm_SavedSQL dialog(Tfrm_SavedSQL::mdOpen, {}, kConsoleSyntax);
  EXPECT_FALSE(dialog.pnlSave->isVisibleTo(&dialog));
  EXPECT_EQ(dialog.cmbSQLSyntaxShow->currentIndex(), 1);
  EXPECT_EQ(rows(dialog), (QStringList{"Daily", "Weekly"}));
  EXPECT_EQ(dialog.lstv->topLevelItem(0)->text(1), "MYSQL");
  // Column 2 joins the lines with one space: "select 1" + " " + "  from smtp" gives three spaces.
  EXPECT_EQ(dialog.lstv->topLevelItem(0)->text(2), "select 1   from smtp");
  dialog.cmbSQLSyntaxShow->setCurrentIndex(0);
  EXPECT_EQ(rows(dialog), (QStringList{"Daily", "Access one", "Weekly"}));
  dialog.cmbSQLSyntaxShow->setCurrentIndex(2);
  EXPECT_EQ(rows(dialog), QStringList{"Access one"});
  // No entry for a syntax that does not exist.
  QStringList entries;
  // The syntax entries of the pop-up menu.
  for (QAction* action : dialog.pop->actions()) entries << action->text();
  EXPECT_FALSE(entries.contains("Unknown"));
}

TEST_F(SavedSQLDialogTest, OpenReturnsThePositionAndRemembersIt) {
  {
    Tfrm_SavedSQL dialog(Tfrm_SavedSQL::mdOpen, {}, kConsoleSyntax);
    EXPECT_TRUE(dialog.btOK->isEnabled());  // the remembered query (position 0) is selected
    select(dialog, "Weekly");
    dialog.btOK->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // ResultIndex is the position in the whole list: Weekly is 2 though it is the second row shown
    // under the MySQL filter.
    EXPECT_EQ(dialog.ResultIndex(), 2);
  }
  Tfrm_SavedSQL again(Tfrm_SavedSQL::mdOpen, {}, kConsoleSyntax);
  // A new dialog selects the query opened last.
  EXPECT_EQ(again.lstv->currentItem()->text(0), "Weekly");
  // Accepting wrote the file with all three queries.
  EXPECT_EQ(savedFileNames(), (QStringList{"Daily", "Access one", "Weekly"}));
}

TEST_F(SavedSQLDialogTest, DeleteThenCancelKeepsTheQuery) {
  // The Yes answers the delete confirmation.
  TModalScript script{TModalScript::Press(QMessageBox::Yes)};
  Tfrm_SavedSQL dialog(Tfrm_SavedSQL::mdOpen, {}, kConsoleSyntax);
  select(dialog, "Daily");
  dialog.btDelete->click();
  EXPECT_EQ(script.texts, QStringList{"Do you want to delete query \"Daily\" ?"});
  EXPECT_EQ(script.captions, QStringList{"Delete saved query"});
  // Only Weekly is left under the MySQL filter. The dialog's own copy has two queries, while
  // SavedQueries keeps three until OK.
  EXPECT_EQ(rows(dialog), QStringList{"Weekly"});
  EXPECT_EQ(dialog.list().Count(), 2);
  dialog.btCancel->click();
  EXPECT_EQ(SavedQueries().Count(), 3);
  // Cancel neither changes the list nor writes a file.
  EXPECT_FALSE(QFile::exists(SavedQueriesFileName()));
}

TEST_F(SavedSQLDialogTest, RenameAndRetagReachTheListOnlyOnOK) {
  TModalScript script{TModalScript::Accept()};
  Tfrm_SavedSQL dialog(Tfrm_SavedSQL::mdOpen, {}, kConsoleSyntax);
  select(dialog, "Weekly");
  // Renames the row the way the in-place editor would.
  dialog.lstv->currentItem()->setText(0, "Monthly");  // as the in-place editor does
  dialog.popSQLSyntaxSQLite->trigger();
  EXPECT_EQ(dialog.lstv->currentItem()->text(1), "SQLite");
  // The shared list still has the old name before OK.
  EXPECT_EQ(SavedQueries().Item(2).Name, "Weekly");
  dialog.lstv->clearSelection();
  // With no row selected, retagging raises "Null value.", which the Accept answers.
  dialog.popSQLSyntaxMSAccess->trigger();
  EXPECT_EQ(script.texts, QStringList{"Null value."});
  select(dialog, "Monthly");
  dialog.btOK->click();
  EXPECT_EQ(SavedQueries().Item(2).Name, "Monthly");
  EXPECT_EQ(SavedQueries().Item(2).SQLSyntax, ssSQLite);
}

TEST_F(SavedSQLDialogTest, SaveAddsPerSyntaxAndAsksBeforeOverwriting) {
  const QStringList source{"select 9", "  from pop3"};
  {
    // Same name in another syntax: a second query of that name.
    Tfrm_SavedSQL dialog(Tfrm_SavedSQL::mdSave, source, kConsoleSyntax);
    EXPECT_TRUE(dialog.pnlSave->isVisibleTo(&dialog));
    EXPECT_TRUE(dialog.btOK->isEnabled());
    // The name is trimmed to "Access one", which exists only as an Access query, so the save
    // appends a new query at position 3.
    dialog.txtName->setText("  Access one ");
    EXPECT_EQ(dialog.cmbSQLSyntax->currentIndex(), 0);
    dialog.btOK->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.ResultIndex(), 3);
    EXPECT_EQ(SavedQueries().Item(3).Name, "Access one");
    EXPECT_EQ(SavedQueries().Item(3).Lines, source);
    EXPECT_EQ(savedFileNames().size(), 4);
  }
  {
    // Another letter case, same syntax: asked; No keeps the dialog open, Yes overwrites.
    TModalScript script{TModalScript::Press(QMessageBox::No), TModalScript::Press(QMessageBox::Yes)};
    Tfrm_SavedSQL dialog(Tfrm_SavedSQL::mdSave, {"select 10"}, kConsoleSyntax);
    // Selecting a row copies its name into txtName.
    select(dialog, "Daily");
    EXPECT_EQ(dialog.txtName->text(), "Daily");
    // Names are compared ignoring letter case within the same syntax, so "DAILY" matches Daily and
    // the dialog asks.
    dialog.txtName->setText("DAILY");
    dialog.btOK->click();
    EXPECT_EQ(script.texts, QStringList{"Query \"DAILY\" already exists. Overwrite it ?"});
    EXPECT_EQ(script.captions, QStringList{"Save"});
    // No keeps the dialog open and leaves query 0 unchanged.
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(SavedQueries().Item(0).Lines, (QStringList{"select 1", "  from smtp"}));
    dialog.btOK->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // Overwriting keeps position 0 and adds no query, so the count stays 4.
    EXPECT_EQ(dialog.ResultIndex(), 0);
    EXPECT_EQ(SavedQueries().Item(0).Lines, QStringList{"select 10"});
    EXPECT_EQ(SavedQueries().Count(), 4);
  }
}

TEST_F(SavedSQLDialogTest, ABlankNameIsRefused) {
  TModalScript script{TModalScript::Accept()};
  Tfrm_SavedSQL dialog(Tfrm_SavedSQL::mdSave, {"select 11"}, kConsoleSyntax);
  // A name of only blanks trims to empty and is refused with "Invalid name.".
  dialog.txtName->setText("   ");
  dialog.btOK->click();
  EXPECT_EQ(script.texts, QStringList{"Invalid name."});
  EXPECT_NE(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(SavedQueries().Count(), 3);
}

TEST_F(SavedSQLDialogTest, ADoubleClickInSaveModeSaves) {
  TModalScript script{TModalScript::Press(QMessageBox::Yes)};
  Tfrm_SavedSQL dialog(Tfrm_SavedSQL::mdSave, {"select 11"}, kConsoleSyntax);
  select(dialog, "Weekly");
  // Emits the signal directly, as a real double click would.
  emit dialog.lstv->itemDoubleClicked(dialog.lstv->currentItem(), 0);
  EXPECT_EQ(script.texts, QStringList{"Query \"Weekly\" already exists. Overwrite it ?"});
  // A double click in save mode saves under the row's name after the overwrite question.
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(SavedQueries().Item(2).Lines, QStringList{"select 11"});
}

TEST_F(SavedSQLDialogTest, ADoubleClickOnTheSelectedRowSavesUnderItsName) {
  TModalScript script{TModalScript::Accept(), TModalScript::Press(QMessageBox::Yes)};
  Tfrm_SavedSQL dialog(Tfrm_SavedSQL::mdSave, {"select 12"}, kConsoleSyntax);
  // The row of the query last opened is selected at once; its name is then cleared by hand.
  QTreeWidgetItem* remembered = dialog.lstv->currentItem();
  ASSERT_TRUE(remembered);
  const QString name = remembered->text(0);
  EXPECT_EQ(dialog.txtName->text(), name);
  dialog.txtName->clear();
  // The cleared name makes OK show "Invalid name.", which Accept answers. The double click then
  // saves under the row's name, ignoring the empty field.
  dialog.btOK->click();
  emit dialog.lstv->itemDoubleClicked(remembered, 0);
  EXPECT_EQ(script.texts, (QStringList{"Invalid name.", QString("Query \"%1\" already exists. Overwrite it ?").arg(name)}));
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(SavedQueries().Item(dialog.ResultIndex()).Lines, QStringList{"select 12"});
  EXPECT_EQ(SavedQueries().Item(dialog.ResultIndex()).Name, name);
}

// Opening a query rewrites the file: every saved query stays in it, the one opened too.
TEST_F(SavedSQLDialogTest, OKWritesEverySavedQuery) {
  // Adds 52 queries for 55 in all. The file keeps list order, from Daily first to q51 last.
  for (int i = 0; i < 52; ++i) add(QStringLiteral("q%1").arg(i), ssMySQL, {"select 1"});
  Tfrm_SavedSQL dialog(Tfrm_SavedSQL::mdOpen, {}, kConsoleSyntax);
  select(dialog, "Daily");
  dialog.btOK->click();
  const QStringList names = savedFileNames();
  ASSERT_EQ(names.size(), 55);
  EXPECT_EQ(names.front(), "Daily");
  EXPECT_EQ(names.back(), "q51");
  EXPECT_EQ(SavedQueries().Count(), 55);
}

}  // namespace
}  // namespace kvt
