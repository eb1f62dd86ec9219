#include "app/import/import_errors_dialog.h"

#include <gtest/gtest.h>

#include <QTreeWidget>

namespace kvt {
namespace {

class ImportErrorsDialogTest : public ::testing::Test {
 protected:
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
  EXPECT_EQ(handedErrors, 2u) << "the viewer gets the whole list to mark the lines";
  EXPECT_FALSE(dialog.isVisible());
}

TEST_F(ImportErrorsDialogTest, DoubleClickWithoutARowOnlyCloses) {
  list().clearSelection();
  dialog.lstErrorsDblClick();
  EXPECT_TRUE(openedFile.isEmpty());
  EXPECT_FALSE(dialog.isVisible());
}

}  // namespace
}  // namespace kvt
