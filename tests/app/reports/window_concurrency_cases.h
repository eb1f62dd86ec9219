#pragma once

// Windows beside each other's statements, the same cases on SQLite and on MariaDB: each window
// reads through a connection of its own, Cancel and closing stop only its own statement and
// never wait for it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QToolButton>
#include <future>
#include <memory>

#include "app/console/sql_window.h"
#include "app/reports/background_query.h"
#include "app/reports/smtp_search_window.h"
#include "app/shell/application_quit.h"
#include "db/shared_connection.h"
#include "reports/chunked_result_model.h"
#include "tests/app/modal_script.h"

namespace kvt::testing {

struct TWindowStatements {
  QString endless;  // runs until it is stopped
  QString counted;  // runs a second or so; its one value is count
  long long count = 0;
};

inline bool WaitInLoop(const std::function<bool()>& cond, int timeoutMs = 20000) {
  QElapsedTimer timer;
  timer.start();
  while (!cond() && timer.elapsed() < timeoutMs) QApplication::processEvents(QEventLoop::AllEvents, 20);
  return cond();
}

inline std::unique_ptr<Tfrm_SQL> StartConsole(const QString& statement, QWidget* parent = nullptr) {
  auto console = std::make_unique<Tfrm_SQL>(parent);
  console->setAttribute(Qt::WA_DeleteOnClose, false);
  console->SetSQLText(statement);
  console->show();
  console->btExecuteClick();
  return console;
}

// The console runs for ever; meanwhile a search window opens, runs and shows its first rows, and
// the event loop keeps turning.
inline void ALongStatementLeavesAnotherWindowFree(const TWindowStatements& statements) {
  TModalScript script;
  std::unique_ptr<Tfrm_SQL> console = StartConsole(statements.endless);
  ASSERT_TRUE(console->isRunning());
  int turns = 0;
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&turns] { ++turns; });
  ticker.start(10);
  Tfrm_SMTPSearch search;
  search.InitDateRange();
  search.show();
  ASSERT_TRUE(WaitInLoop([&] { return search.DateRangeRead(); }));
  search.findChild<QToolButton*>("btRun")->click();
  ASSERT_TRUE(WaitInLoop([&] { return search.result()->rowCount() > 0; }));
  EXPECT_TRUE(console->isRunning()) << "the console's statement ended before the search's rows came";
  EXPECT_GT(turns, 0);
  console->btCancelClick();
  EXPECT_TRUE(WaitInLoop([&] { return !WindowConnection(console.get())->IsExecuting(); }));
  EXPECT_EQ(script.unexpected, 0) << script.texts.join('\n').toStdString();
}

// Cancel in one window while another window's statement runs: that one ends with its whole result.
inline void CancelInOneWindowLeavesTheOtherWhole(const TWindowStatements& statements) {
  TModalScript script;
  std::unique_ptr<Tfrm_SQL> stopped = StartConsole(statements.endless);
  std::unique_ptr<Tfrm_SQL> other = StartConsole(statements.counted);
  const std::shared_ptr<Connection> stoppedConnection = WindowConnection(stopped.get());
  ASSERT_TRUE(WaitInLoop([&] { return stoppedConnection->IsExecuting(); }));
  QElapsedTimer started;
  started.start();
  WaitInLoop([&] { return started.elapsed() > 300; }, 300);
  ASSERT_TRUE(other->isRunning()) << "the other statement ended before Cancel";
  stopped->btCancelClick();
  EXPECT_EQ(stopped->statusText(), "Cancelled.");
  EXPECT_TRUE(WaitInLoop([&] { return !stoppedConnection->IsExecuting(); }));
  ASSERT_TRUE(WaitInLoop([&] { return !other->isRunning(); }, 120000));
  ASSERT_EQ(other->result()->rowCount(), 1);
  EXPECT_EQ(other->result()->value(0, 0).toLongLong(), statements.count);
  EXPECT_EQ(script.unexpected, 0) << script.texts.join('\n').toStdString();
}

// Closing a window returns while its connection is still busy (a job that holds it until the
// test lets it go stands for a statement that does not stop at once); the statement itself is
// stopped, and the connection closes afterwards in the background.
inline void ClosingAWindowNeverWaitsForItsStatement(const TWindowStatements& statements) {
  std::unique_ptr<Tfrm_SQL> console = StartConsole(statements.endless);
  std::weak_ptr<Connection> connection = WindowConnection(console.get());
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<bool> reached{false};
  // Queued behind the endless statement: it only starts once that one was stopped.
  connection.lock()->Post(
      [released, &reached] {
        reached = true;
        released.wait_for(std::chrono::seconds(60));
      },
      0);
  ASSERT_TRUE(console->isRunning());
  EXPECT_TRUE(console->close());
  console.reset();
  ASSERT_FALSE(connection.expired());
  EXPECT_TRUE(connection.lock()->IsExecuting()) << "closing waited for the connection";
  EXPECT_TRUE(WaitInLoop([&] { return reached.load(); })) << "the endless statement was not stopped";
  release.set_value();
  EXPECT_TRUE(WaitForSharedConnectionsClosed(std::chrono::seconds(20)));
  EXPECT_TRUE(connection.expired());
}

// Quitting with statements running in two windows: every window connection is closed soon after.
inline void QuittingStopsEveryStatement(const TWindowStatements& statements) {
  auto main = std::make_unique<QWidget>();
  StartConsole(statements.endless, main.get()).release();
  StartConsole(statements.endless, main.get()).release();
  for (auto* console : main->findChildren<Tfrm_SQL*>()) ASSERT_TRUE(console->isRunning());
  QElapsedTimer started;
  started.start();
  WaitInLoop([&] { return started.elapsed() > 300; }, 300);
  EXPECT_TRUE(CloseApplicationWindows(std::move(main), std::chrono::seconds(20)));
}

}  // namespace kvt::testing
