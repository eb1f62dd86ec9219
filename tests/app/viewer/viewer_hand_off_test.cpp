// The places that open the log viewer: the import window's "Open file" entries and a double click
// in the import errors list after a calendar import.
#include <gtest/gtest.h>

#include <Qsci/qsciscintilla.h>
#include <QApplication>
#include <QListWidget>
#include <QPointer>
#include <QTreeWidget>

#include "app/import/import_errors_dialog.h"
#include "app/import/import_window.h"
#include "app/import/year_planner.h"
#include "app/viewer/view_log_window.h"
#include "core/row_errors.h"
#include "tests/app/import/import_test_environment.h"
#include "tests/app/modal_script.h"

namespace kvt {
namespace {

using testing::TModalScript;

class ViewerHandOffTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The viewer factory is registered and the configuration written before the import window is
    // constructed, so the import window's actions open Tfrm_ViewLog windows.
    Tfrm_ViewLog::RegisterViewer();
    environment.writeConfiguration();
    window = std::make_unique<Tfrm_Import>();
    window->findChild<TYearPlanner*>("plnr")->setYear(2007);
  }
  void TearDown() override {
    // Viewers are top-level windows that the fixture does not own; they are found by scanning the
    // top-level widgets and then deleted.
    for (Tfrm_ViewLog* viewer : viewers()) delete viewer;
  }
  static std::vector<Tfrm_ViewLog*> viewers() {
    std::vector<Tfrm_ViewLog*> found;
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (auto* viewer = qobject_cast<Tfrm_ViewLog*>(widget)) found.push_back(viewer);
    return found;
  }

  testing::TImportEnvironment environment;
  std::unique_ptr<Tfrm_Import> window;
};

TEST_F(ViewerHandOffTest, OpenFileShowsTheDaysLogWithoutErrors) {
  window->plnrPopup(QDate(2007, 1, 31));
  // Opening a day's POP3 log from the planner popup gives a viewer with no error lines, a hidden
  // error list and the file's text loaded.
  window->popOpenFileClick(ltPOP3);
  ASSERT_EQ(viewers().size(), 1u);
  Tfrm_ViewLog& viewer = *viewers().front();
  EXPECT_EQ(viewer.LogFileName(), QString::fromStdString(environment.logFolder()) + "p20070131.log");
  EXPECT_EQ(viewer.ErrorLines().Count(), 0);
  EXPECT_FALSE(viewer.errorList()->isVisible());
  EXPECT_GT(viewer.editor()->lines(), 10);
}

TEST_F(ViewerHandOffTest, ADoubleClickOnAnImportErrorOpensItsFileWithItsErrorLines) {
  QString clickedFile;
  // The import ends in the modal errors dialog. The script selects its first row, keeps that row's
  // file name from column 3 and double-clicks it, which opens the viewer.
  TModalScript script{[&clickedFile](QWidget* modal) {
    auto* dialog = qobject_cast<Tfrm_ImportErrors*>(modal);
    ASSERT_NE(dialog, nullptr);
    auto* list = dialog->findChild<QTreeWidget*>("lstErrors");
    ASSERT_GT(list->topLevelItemCount(), 0);
    list->setCurrentItem(list->topLevelItem(0));
    clickedFile = list->topLevelItem(0)->text(3);
    dialog->lstErrorsDblClick();
  }};
  window->plnrPopup(QDate(2007, 1, 31));
  window->popImportClick(-1);
  EXPECT_EQ(script.unexpected, 0);
  ASSERT_EQ(viewers().size(), 1u);
  Tfrm_ViewLog& viewer = *viewers().front();
  EXPECT_EQ(viewer.LogFileName(), clickedFile);
  std::vector<std::int64_t> expected;
  // The expected lines are every row error logged for the clicked file, sorted the same way
  // ErrorLines is; the caret must start on the lowest of them.
  for (const TRowError& error : RowErrors.Items())
    if (QString::fromStdString(error.FileName) == clickedFile) expected.push_back(error.LineNo);
  std::sort(expected.begin(), expected.end());
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(viewer.ErrorLines().Values(), expected);
  EXPECT_EQ(viewer.errorList()->count(), int(expected.size()));
  EXPECT_EQ(viewer.CaretLine(), expected.front());
}

}  // namespace
}  // namespace kvt
