// The import window keeps the import ledger in step with what it imports and deletes, and shows it.
#include <gtest/gtest.h>

#include <QRadioButton>
#include <QFileInfo>
#include <QTreeWidget>
#include <filesystem>

#include "app/import/import_errors_dialog.h"
#include "app/import/import_window.h"
#include "app/import/year_planner.h"
#include "db/import_ledger.h"
#include "tests/app/import/import_test_environment.h"
#include "tests/app/modal_script.h"

namespace kvt {
namespace {

using testing::TImportEnvironment;
using testing::TModalScript;
using testing::WaitForRefresh;

class ImportLedgerWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    environment.writeConfiguration();
    window = std::make_unique<Tfrm_Import>();
    planner()->setYear(2007);
    WaitForRefresh(*window);
  }

  TYearPlanner* planner() { return window->findChild<TYearPlanner*>("plnr"); }

  // Whatever the import shows afterwards (the fixture's undecodable lines, an error) is closed.
  void importDay(const QDate& day, int logType = -1) {
    TModalScript script{TModalScript::Reject(), TModalScript::Reject()};
    window->plnrPopup(day);
    window->popImportClick(logType);
    WaitForRefresh(*window);
  }

  // The ledger's records of a day, oldest first.
  std::vector<TImportRecord> ledger(const QDate& day) {
    return TImportLedger(environment.dataModule.cnn).ImportsOfDay(EncodeDate(day.year(), day.month(), day.day()));
  }

  long long ledgerRows() { return environment.count("imports"); }

  // Each record's rows are the rows of its table with keys in its range.
  void expectRangesHoldTheirRows(const std::vector<TImportRecord>& records) {
    for (const TImportRecord& r : records) {
      SCOPED_TRACE(r.fileName.toStdString());
      ASSERT_TRUE(r.firstAI && r.lastAI);
      EXPECT_EQ(environment.count(QString::fromStdString(LogTableName(r.logType)),
                                  QStringLiteral("%1>=%2 AND %1<=%3")
                                      .arg(LogKeyColumn(r.logType))
                                      .arg(*r.firstAI)
                                      .arg(*r.lastAI)),
                r.rows);
    }
  }

  TImportEnvironment environment;
  std::unique_ptr<Tfrm_Import> window;
};

TEST_F(ImportLedgerWindowTest, ImportsAndDeletionsKeepTheLedgerInStep) {
  const QDate january(2007, 1, 31);
  const QDate february(2007, 2, 1);
  environment.copyFixtureDay(EncodeDate(2007, 2, 1));
  importDay(january);
  importDay(february);
  std::vector<TImportRecord> records = ledger(january);
  ASSERT_EQ(records.size(), 4u);
  long long rows = 0;
  for (const TImportRecord& r : records) {
    EXPECT_EQ(r.program, "KVT");
    EXPECT_EQ(r.server, "main");
    EXPECT_TRUE(r.Finished());
    EXPECT_FALSE(r.fingerprint.isEmpty());
    rows += r.rows;
  }
  EXPECT_EQ(rows, environment.count("smtp", "lg_Date='2007-01-31'") + environment.count("pop3", "pop_Date='2007-01-31'") +
                      environment.count("antispam", "as_Date='2007-01-31'") +
                      environment.count("antivirus", "av_Date='2007-01-31'"));
  expectRangesHoldTheirRows(records);

  // A day imported again replaces its records with its rows.
  importDay(january);
  EXPECT_EQ(ledgerRows(), 8);
  expectRangesHoldTheirRows(ledger(january));

  // A manual import is recorded for the day of its file's name.
  window->findChild<QRadioButton*>("rbPOP3")->setChecked(true);
  {
    TModalScript script{TModalScript::Accept()};
    window->ImportFiles({QString::fromStdString(environment.logFolder() + "p20070131.log")});
  }
  EXPECT_EQ(ledger(january).size(), 5u);

  window->plnrPopup(january);
  {
    TModalScript script{TModalScript::Press(QMessageBox::Yes)};
    window->popDeleteDayClick();
  }
  WaitForRefresh(*window);
  EXPECT_TRUE(ledger(january).empty());
  EXPECT_EQ(ledger(february).size(), 4u);

  {
    TModalScript script{TModalScript::Press(QMessageBox::Yes)};
    window->popDeleteAllClick();
  }
  WaitForRefresh(*window);
  EXPECT_EQ(ledgerRows(), 0);
}

TEST_F(ImportLedgerWindowTest, TheDayListShowsTheDaysImportsAndAFailedOneIsMarked) {
  const QDate day(2007, 1, 31);
  importDay(day);
  // The SMTP log has gone: importing it again fails, and the day shows it.
  std::filesystem::remove(environment.logFolder() + "s20070131.log");
  importDay(day, ltSMTP);
  EXPECT_TRUE(planner()->isUnfinished(day));
  EXPECT_FALSE(planner()->isUnfinished(day.addDays(1)));

  planner()->setCurrentDate(day);
  WaitForRefresh(*window);
  auto* list = window->findChild<QTreeWidget*>("lstDayImports");
  ASSERT_EQ(list->topLevelItemCount(), 4);
  QStringList shown;
  for (int i = 0; i < list->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* item = list->topLevelItem(i);
    shown << item->text(0) + " " + QFileInfo(item->text(1)).fileName() + " " + item->text(2) + " " + item->text(6);
  }
  EXPECT_EQ(shown, (QStringList{"POP3 p20070131.log KVT Yes", "AS 20070131.log KVT Yes", "AV 20070131.log KVT Yes",
                                "SMTP s20070131.log KVT No (failed)"}));

  // Imported again once the log is back: the mark goes.
  environment.copyFixtureDay(EncodeDate(2007, 1, 31));
  importDay(day, ltSMTP);
  EXPECT_FALSE(planner()->isUnfinished(day));
}

}  // namespace
}  // namespace kvt
