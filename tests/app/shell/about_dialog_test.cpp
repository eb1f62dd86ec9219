/*
 * Checks that the about box puts the file version on the first line of its description, and that
 * FileVersionText pads a version to four dot-separated numbers with zeros. For example, three
 * parts gain a trailing ".0" and a single part gains three.
 */
#include "app/shell/about_dialog.h"

#include <gtest/gtest.h>

#include <QLabel>

namespace kvt {
namespace {

TEST(AboutDialogTest, TheFirstLineIsTheFileVersion) {
  Tfrm_About box(nullptr, "1.0.22.162");
  EXPECT_EQ(box.windowTitle(), "About Orlix Log Analyzer");
  // section('\n', 0, 0) keeps only the text before the first line break.
  EXPECT_EQ(box.findChild<QLabel*>("lbDescription")->text().section('\n', 0, 0), "Version 1.0.22.162");
}

TEST(AboutDialogTest, VersionsHaveFourNumbers) {
  EXPECT_EQ(FileVersionText("0.1.30"), "0.1.30.0");
  EXPECT_EQ(FileVersionText("1.0.22.162"), "1.0.22.162");
  EXPECT_EQ(FileVersionText("2"), "2.0.0.0");
}

}  // namespace
}  // namespace kvt
