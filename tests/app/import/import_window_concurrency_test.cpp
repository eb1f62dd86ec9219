// The import window never waits for the main connection: while a long statement holds it, the
// window opens, its events keep running and its refresh arrives when the statement has ended;
// deleting a day waits on a worker thread behind a busy dialog.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <functional>
#include <memory>

#include "app/import/import_window.h"
#include "app/import/year_planner.h"
#include "db/import_ledger.h"
#include "tests/app/import/import_test_environment.h"
#include "tests/app/import/statement_gate.h"
#include "tests/app/modal_script.h"

namespace kvt {
namespace {

using testing::TImportEnvironment;
using testing::TModalScript;
using testing::TStatementGate;
using testing::WaitForRefresh;

// Lets the event loop run until done() holds (at most 30 s).
void RunEventsUntil(const std::function<bool()>& done) {
  QElapsedTimer waited;
  waited.start();
  while (!done() && waited.elapsed() < 30000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Counts the turns of the event loop of the thread it lives on.
class TTurnCounter {
 public:
  TTurnCounter() {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      ++turns;
      if (onTurn) onTurn();
    });
    timer_.start(1);
  }
  int turns = 0;
  std::function<void()> onTurn;

 private:
  QTimer timer_;
};

class ImportWindowConcurrency : public ::testing::Test {
 protected:
  void SetUp() override {
    environment.writeConfiguration();
    environment.dataModule.cnn.Execute("INSERT INTO smtp (lg_Server, lg_Date) VALUES ('main', '2007-01-31')");
  }

  std::string panelText(QWidget& window, const char* name) {
    return window.findChild<QLabel*>(name)->text().toStdString();
  }

  TImportEnvironment environment;
  TStatementGate gate{environment.dataModule.cnn};
};

TEST_F(ImportWindowConcurrency, TheWindowOpensAndTurnsWhileTheMainConnectionIsBusy) {
  const auto busy = environment.dataModule.cnn.ExecuteAsync(TStatementGate::kStatement);
  RunEventsUntil([this] { return gate.entered(); });
  ASSERT_TRUE(gate.entered());

  Tfrm_Import window;  // reads nothing while it opens: the statement still holds the connection
  window.findChild<TYearPlanner*>("plnr")->setYear(2007);
  window.show();
  TTurnCounter counter;
  RunEventsUntil([&counter] { return counter.turns >= 20; });
  EXPECT_GE(counter.turns, 20) << "the window's events keep running";
  EXPECT_TRUE(window.RefreshPending()) << "the refresh waits behind the statement";
  EXPECT_NE(panelText(window, "pnlStatus0"), " SMTP rows: 1");
  EXPECT_TRUE(window.ImportedDays()[ltSMTP].Days().empty());

  gate.open();
  WaitForRefresh(window);
  EXPECT_EQ(busy.wait_for(std::chrono::seconds(0)), std::future_status::ready);
  EXPECT_EQ(panelText(window, "pnlStatus0"), " SMTP rows: 1");
  EXPECT_TRUE(window.ImportedDays()[ltSMTP].Contains(EncodeDate(2007, 1, 31)));
  EXPECT_TRUE(window.findChild<QLabel*>("lbTablesHint")->isHidden());
}

TEST_F(ImportWindowConcurrency, DeletingADayWaitsOnAWorkerWhileTheWindowTurns) {
  auto window = std::make_unique<Tfrm_Import>();
  window->findChild<TYearPlanner*>("plnr")->setYear(2007);
  WaitForRefresh(*window);
  const QDate january(2007, 1, 31);
  {
    TModalScript script{TModalScript::Reject(), TModalScript::Reject()};  // the import's reports
    window->plnrPopup(january);
    window->popImportClick(-1);
  }
  WaitForRefresh(*window);
  const TDay day = EncodeDate(2007, 1, 31);
  ASSERT_FALSE(TImportLedger(environment.dataModule.cnn).ImportsOfDay(day).empty());
  environment.dataModule.cnn.Execute("INSERT INTO smtp (lg_Server, lg_Date) VALUES ('other', '2007-01-31')");

  // The statement holds the connection; the deletion queues behind it on a worker thread while
  // the busy dialog shows and the window's events run on. The gate opens after some turns.
  const auto busy = environment.dataModule.cnn.ExecuteAsync(TStatementGate::kStatement);
  RunEventsUntil([this] { return gate.entered(); });
  TTurnCounter counter;
  QString busyText;
  int turnsWhileBusy = 0;
  counter.onTurn = [&] {
    auto* modal = QApplication::activeModalWidget();
    if (!modal || modal->objectName() != QLatin1String("frm_ImportProgress")) return;
    if (auto* label = modal->findChild<QLabel*>("lbFile")) busyText = label->text();
    if (++turnsWhileBusy == 20) gate.open();
  };
  window->plnrPopup(january);
  {
    TModalScript script{TModalScript::Press(QMessageBox::Yes)};
    window->popDeleteDayClick();
  }
  EXPECT_GE(turnsWhileBusy, 20) << "the window's events ran during the deletion";
  EXPECT_TRUE(busyText.startsWith("Deleting")) << busyText.toStdString();
  EXPECT_EQ(busy.wait_for(std::chrono::seconds(0)), std::future_status::ready);

  EXPECT_EQ(environment.count("smtp", "lg_Date='2007-01-31' AND lg_Server='main'"), 0);
  EXPECT_EQ(environment.count("pop3", "pop_Date='2007-01-31'"), 0);
  EXPECT_EQ(environment.count("smtp", "lg_Server='other'"), 1) << "another server's rows stay";
  EXPECT_TRUE(TImportLedger(environment.dataModule.cnn).ImportsOfDay(day).empty())
      << "the ledger rows went too";
  WaitForRefresh(*window);
  EXPECT_FALSE(window->ImportedDays()[ltSMTP].Contains(day));
}

}  // namespace
}  // namespace kvt
