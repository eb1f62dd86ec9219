// The import window lists each import under the first day of its rows, with the days they cover.
#include <gtest/gtest.h>

#include <QTreeWidget>

#include "app/import/import_window.h"
#include "app/import/imported_days.h"
#include "app/import/year_planner.h"
#include "db/import_ledger.h"
#include "tests/app/import/import_test_environment.h"

namespace kvt {
namespace {

using testing::TImportEnvironment;
using testing::WaitForRefresh;

TEST(ImportDaySpanTest, AnImportListsTheDaysItsRowsCover) {
  TImportEnvironment environment;
  environment.writeConfiguration();
  // A log of 31 January whose last sessions began on 1 February, imported by name on another day.
  TImportLedger ledger(environment.dataModule.cnn);
  ledger.EnsureTable();
  const TImportSource source{ltSMTP,     "main", TImportLedger::kProgramImporter, EncodeDate(2007, 3, 5),
                             "late.log", {}};
  ledger.Record(source, [&](long long& stored) {
    for (const char* day : {"2007-01-31", "2007-01-31", "2007-02-01"}) {
      environment.dataModule.cnn.Execute(
          QStringLiteral("INSERT INTO smtp(lg_Server,lg_Date) VALUES('main','%1')").arg(day));
      ++stored;
    }
  });

  Tfrm_Import window;
  auto* planner = window.findChild<TYearPlanner*>("plnr");
  planner->setYear(2007);
  WaitForRefresh(window);
  auto* list = window.findChild<QTreeWidget*>("lstDayImports");
  const struct {
    QDate day;
    QStringList shown;  // file and days of each import listed
  } cases[] = {
      {QDate(2007, 1, 31), {"late.log 2007-01-31 - 2007-02-01"}},
      {QDate(2007, 2, 1), {}},
      {QDate(2007, 3, 5), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.day.toString().toStdString());
    planner->setCurrentDate(c.day);
    WaitForRefresh(window);
    QStringList shown;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
      shown << list->topLevelItem(i)->text(1) + " " + list->topLevelItem(i)->text(7);
    EXPECT_EQ(shown, c.shown);
  }
  EXPECT_EQ(list->headerItem()->text(7), "Days");

  TImportRecord oneDay;
  oneDay.day = EncodeDate(2007, 1, 31);
  EXPECT_EQ(ImportDaysText(oneDay), "2007-01-31");
  oneDay.lastDay = oneDay.day;
  EXPECT_EQ(ImportDaysText(oneDay), "2007-01-31");
  EXPECT_EQ(ImportDaysText(TImportRecord()), "");
}

}  // namespace
}  // namespace kvt
