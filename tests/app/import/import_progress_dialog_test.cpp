/*
 * Tests TImportProgressDialog: setProgress fills the file label, the file count, the bar and the
 * row count from one TImportProgress. The cancel button emits cancelRequested once and then
 * disables itself. Escape and close leave the dialog open until finish is called.
 */
#include "app/import/import_progress_dialog.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace kvt {
namespace {

TEST(ImportProgressDialogTest, ShowsTheFileTheShareAndTheRows) {
  TImportProgressDialog dialog;
  TImportProgress progress;
  progress.fileName = "/logs/s20070131.log";
  progress.fileNumber = 2;
  progress.fileCount = 4;
  progress.bytesRead = 250;
  progress.fileSize = 1000;
  progress.rowsStored = 1234;
  dialog.setProgress(progress);
  EXPECT_EQ(dialog.findChild<QLabel*>("lbFile")->text(), "/logs/s20070131.log");
  EXPECT_EQ(dialog.findChild<QLabel*>("lbFileCount")->text(), "File 2 of 4");
  // The bar's value is the byte count read, 250 of the 1000-byte file.
  EXPECT_EQ(dialog.findChild<QProgressBar*>("pbFile")->value(), 250);
  EXPECT_TRUE(dialog.findChild<QLabel*>("lbRows")->text().startsWith("Rows stored: 1"));
}

TEST(ImportProgressDialogTest, CancelAsksOnceAndOnlyFinishCloses) {
  TImportProgressDialog dialog;
  dialog.show();
  int requests = 0;
  QObject::connect(&dialog, &TImportProgressDialog::cancelRequested, [&requests] { ++requests; });
  dialog.findChild<QPushButton*>("btCancel")->click();
  // Neither reject nor close may hide the dialog or emit a second request while the job runs.
  dialog.reject();  // Escape
  dialog.close();
  EXPECT_EQ(requests, 1);
  EXPECT_TRUE(dialog.isVisible()) << "the job has not ended yet";
  EXPECT_FALSE(dialog.findChild<QPushButton*>("btCancel")->isEnabled());
  dialog.finish();
  EXPECT_FALSE(dialog.isVisible());
}

}  // namespace
}  // namespace kvt
