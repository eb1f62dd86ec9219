/*
 * Tests `Tfrm_ImportErrors`, which lists `TRowError` rows in the given order. Each row shows the
 * log type's label, the message, the line number and the file. The fixture builds the dialog from
 * its `errors` member and replaces the log viewer with a lambda that records what a double click
 * passes. A double click opens the current row's file at its line, hands over the whole list and
 * closes the dialog. The second constructor argument is a count of errors left out, shown in a
 * label that stays hidden when nothing was dropped.
 */
#include "app/import/import_errors_dialog.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLocale>
#include <QTreeWidget>

namespace kvt {
namespace {

class ImportErrorsDialogTest : public ::testing::Test {
 protected:
  // `dialog` is built from `errors`, which is declared before it, so the vector is already filled
  // when the dialog reads it.
  ImportErrorsDialogTest() : dialog(errors) {
    dialog.setOpenLogFunction(
        [this](const QString& fileName, qint64 lineNo, const std::vector<TRowError>& all) {
          openedFile = fileName;
          openedLine = lineNo;
          handedErrors = all.size();
        });
    dialog.show();
  }
  QTreeWidget& list() { return *dialog.findChild<QTreeWidget*>("lstErrors"); }

  const std::vector<TRowError> errors = {{ltSMTP, 12, "Invalid date", "/logs/s20050101.log"},
                                         {ltAntiVirus, 3, "Unknown line", "/logs/antivirus/20050101.log"}};
  Tfrm_ImportErrors dialog;
  QString openedFile;
  qint64 openedLine = 0;
  std::size_t handedErrors = 0;
};

TEST_F(ImportErrorsDialogTest, OneRowPerErrorInListOrder) {
  EXPECT_EQ(dialog.windowTitle(), "Errors");
  ASSERT_EQ(list().topLevelItemCount(), 2);
  const QTreeWidgetItem* first = list().topLevelItem(0);
  // The first column shows the log type's label, such as `SMTP` or `AV`.
  EXPECT_EQ(first->text(0), "SMTP");
  EXPECT_EQ(first->text(1), "Invalid date");
  EXPECT_EQ(first->text(2), "12");
  EXPECT_EQ(first->text(3), "/logs/s20050101.log");
  EXPECT_EQ(list().topLevelItem(1)->text(0), "AV");
}

TEST_F(ImportErrorsDialogTest, DoubleClickOpensTheRowsFileAndCloses) {
  list().setCurrentItem(list().topLevelItem(1));
  dialog.lstErrorsDblClick();
  EXPECT_EQ(openedFile, "/logs/antivirus/20050101.log");
  EXPECT_EQ(openedLine, 3);
  // All errors are handed over, not just the clicked one.
  EXPECT_EQ(handedErrors, 2u) << "the viewer gets the whole list to mark the lines";
  EXPECT_FALSE(dialog.isVisible());
}

TEST_F(ImportErrorsDialogTest, DoubleClickWithoutARowOnlyCloses) {
  // With nothing selected, the double click only closes the dialog and opens no file.
  list().clearSelection();
  dialog.lstErrorsDblClick();
  EXPECT_TRUE(openedFile.isEmpty());
  EXPECT_FALSE(dialog.isVisible());
}

TEST_F(ImportErrorsDialogTest, NoDroppedLineWhenTheListIsWhole) {
  EXPECT_FALSE(dialog.findChild<QLabel*>("lbDropped")->isVisible());
}

TEST(ImportErrorsDialog, ShowsLogBytesAsLatin1AndTheCountOfDroppedErrors) {
  // A quoted log line with the bytes E9 and FC: not UTF-8, so read as UTF-8 they would be lost.
  const std::vector<TRowError> errors = {{ltPOP3, 4, "Unknown command \"R\xE9SET \xFC\"", "/logs/p20050101.log"}};
  Tfrm_ImportErrors dialog(errors, 12345);
  dialog.show();
  const QTreeWidgetItem* row = dialog.findChild<QTreeWidget*>("lstErrors")->topLevelItem(0);
  // The bytes E9 and FC must show as the Latin-1 characters é and ü.
  EXPECT_EQ(row->text(1), QString::fromUtf8("Unknown command \"R\u00E9SET \u00FC\""));
  EXPECT_EQ(row->text(3), "/logs/p20050101.log");

  const QLabel* dropped = dialog.findChild<QLabel*>("lbDropped");
  ASSERT_NE(dropped, nullptr);
  EXPECT_TRUE(dropped->isVisible());
  // The dropped count is formatted with the current locale's number format.
  EXPECT_EQ(dropped->text(), QLocale().toString(12345) + " more errors are not listed; the activity log has every error.");
}

}  // namespace
}  // namespace kvt
