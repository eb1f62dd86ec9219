#include "app/shell/summary_rebuild_dialog.h"

#include <gtest/gtest.h>

#include <QAction>

#include "app/shell/data_module.h"
#include "app/shell/main_window.h"
#include "db/summary_store.h"
#include "db/table_statements.h"
#include "tests/app/modal_script.h"
#include "tests/support/temp_dir.h"

namespace kvt {
namespace {

// "Rebuild summaries" of the main window on a database whose rows were stored outside KVT.
TEST(SummaryRebuildCommandTest, RebuildsEveryDayOnAWorkerAndSaysHowMany) {
  OpenUserSettings()->clear();  // nothing stored by an earlier test decides the connection
  testing::TTempDir dir;
  TDM dm;
  dm.SetConnectionString("Provider=SQLite;Data Source=" + QString::fromStdString(dir.file("kvt.db")));
  CreateLogTables(dm.cnn);
  for (const char* day : {"2024-03-01", "2024-03-02", "2024-03-02"})
    dm.cnn.Execute(QString("INSERT INTO smtp(lg_Date,lg_Time,lg_Size) VALUES('%1','10:00:00',5)").arg(day));
  ASSERT_FALSE(ReadSummaryFreshness(dm.cnn, std::nullopt, std::nullopt).Usable());

  Tfrm_Main window(nullptr, false);
  // The progress dialog closes itself; then the result is told.
  testing::TModalScript script{testing::TModalScript::Accept()};
  window.findChild<QAction*>("mnuRebuildSummaries")->trigger();
  EXPECT_EQ(script.texts.join('|').toStdString(), "Summaries rebuilt: 2 days.");
  EXPECT_EQ(script.unexpected, 0);
  EXPECT_TRUE(ReadSummaryFreshness(dm.cnn, std::nullopt, std::nullopt).Usable());
  EXPECT_EQ(dm.cnn.Query("SELECT SUM(sm_Count) FROM smtp_sum_hour").rows.at(0).at(0).toInt(), 3);
}

}  // namespace
}  // namespace kvt
