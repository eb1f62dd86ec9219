// "Test" of a data source connects on a worker thread: a server that does not answer keeps only
// the busy dialog up, never the program's events.
#include <gtest/gtest.h>

#include <QHostAddress>
#include <QMessageBox>
#include <QTcpServer>
#include <QTimer>

#include "app/import/data_source_dialogs.h"
#include "tests/app/dialog_message_recorder.h"

namespace kvt {
namespace {

TEST(DataSourceConcurrency, TestingAServerThatDoesNotAnswerKeepsTheEventsRunning) {
  // Accepts connections (the kernel's backlog does) and never says a word.
  QTcpServer silent;
  ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
  testing::TDialogMessageRecorder recorder;
  Tfrm_ConnectionString dialog(
      QStringLiteral("Provider=MSDASQL.1;Timeout=1;Extended Properties=\"Driver={MySQL ODBC 3.51 Driver};"
                     "Server=127.0.0.1;Port=%1;Database=kvt;UID=root;PWD=x\"")
          .arg(silent.serverPort()));
  int turns = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&turns] { ++turns; });
  timer.start(5);
  dialog.btTestClick();
  EXPECT_GE(turns, 20) << "the events ran while the connect waited for the string's Timeout";
  ASSERT_EQ(recorder.messages.size(), 1u);
  EXPECT_EQ(recorder.messages[0].icon, QMessageBox::Critical) << recorder.messages[0].text.toStdString();
}

}  // namespace
}  // namespace kvt
