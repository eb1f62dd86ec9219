#include <gtest/gtest.h>

#include <QComboBox>

#include <chrono>
#include <future>

#include "app/reports/date_picker.h"
#include "app/reports/message_detail_window.h"
#include "app/reports/pop3_search_window.h"
#include "app/reports/smtp_search_window.h"
#include "tests/app/reports/report_test_environment.h"

namespace kvt {
namespace {

using testing::TReportEnvironment;

// The data's first and last day, narrowed by the stored range where the range lies inside.
TEST(DateRangeTest, StoredRangeNarrowsTheDataRangeOnlyWhereItFits) {
  TReportEnvironment env;
  env.dataModule.cnn.Execute(
      "INSERT INTO smtp (lg_Date,lg_Time) VALUES ('2007-01-10','00:00:00'),('2007-02-20','00:00:00')");
  struct TCase {
    const char* name;
    QDate storedFrom, storedTo;
    QDate from, to;
  } cases[] = {
      {"nothing stored", {}, {}, QDate(2007, 1, 10), QDate(2007, 2, 20)},
      {"inside", QDate(2007, 1, 20), QDate(2007, 1, 31), QDate(2007, 1, 20), QDate(2007, 1, 31)},
      {"wholly before the data", QDate(2006, 1, 1), QDate(2006, 2, 1), QDate(2007, 1, 10), QDate(2007, 2, 20)},
      {"wholly after the data", QDate(2008, 1, 1), QDate(2008, 2, 1), QDate(2007, 1, 10), QDate(2007, 2, 20)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    OpenUserSettings()->clear();
    if (c.storedFrom.isValid()) env.dataModule.SaveDateRange(c.storedFrom, c.storedTo);
    Tfrm_SMTPSearch window;
    ASSERT_TRUE(testing::InitDateRangeAndWait(window));
    EXPECT_EQ(window.findChild<TDatePicker*>("dtpFrom")->date(), c.from);
    EXPECT_EQ(window.findChild<TDatePicker*>("dtpTo")->date(), c.to);
    EXPECT_EQ(window.findChild<TDatePicker*>("dtpFrom")->minimumDate(), QDate(2007, 1, 10));
    EXPECT_EQ(window.findChild<TDatePicker*>("dtpTo")->maximumDate(), QDate(2007, 2, 20));
  }
}

TEST(DateRangeTest, AnEmptyTableLeavesTodayWithoutLimits) {
  TReportEnvironment env;
  env.dataModule.cnn.Execute("DELETE FROM pop3");
  // The day may change while the window opens: it shows one of the two, in both pickers.
  const QDate before = QDate::currentDate();
  Tfrm_POP3Search window;
  ASSERT_TRUE(testing::InitDateRangeAndWait(window));
  const QDate after = QDate::currentDate();
  const QDate from = window.findChild<TDatePicker*>("dtpFrom")->date();
  EXPECT_TRUE(from == before || from == after) << from.toString(Qt::ISODate).toStdString();
  EXPECT_EQ(window.findChild<TDatePicker*>("dtpTo")->date(), from);
  EXPECT_LT(window.findChild<TDatePicker*>("dtpFrom")->minimumDate(), QDate(2000, 1, 1));
}

// A window opens while the shared connection is busy with a long statement: the GUI goes on, and
// the server list, the date range and a message's detail fill in once the connection answers.
TEST(DateRangeTest, AWindowOpensWhileTheConnectionIsBusy) {
  TReportEnvironment env;
  const std::shared_future<void> busy = env.dataModule.cnn.ExecuteAsync(
      "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c WHERE x<10000000) SELECT COUNT(*) FROM c");
  Tfrm_SMTPSearch window;  // its server list is read in the background too
  Tfrm_MessageDetail detail;
  window.InitDateRange();
  detail.Load("no such message");
  // Had either waited for its rows, the statement before them would have ended.
  EXPECT_NE(busy.wait_for(std::chrono::seconds(0)), std::future_status::ready);
  EXPECT_FALSE(window.DateRangeRead());
  EXPECT_FALSE(detail.Loaded());

  ASSERT_TRUE(testing::WaitFor([&] { return window.DateRangeRead() && detail.Loaded(); }));
  // They read through connections of their own: the shared connection's statement still runs.
  EXPECT_NE(busy.wait_for(std::chrono::seconds(0)), std::future_status::ready);
  EXPECT_EQ(window.findChild<TDatePicker*>("dtpFrom")->date(), QDate(2007, 1, 31));
  EXPECT_TRUE(detail.visiblePages().isEmpty());
  auto* servers = window.findChild<QComboBox*>("cmbServer");
  ASSERT_TRUE(servers);
  QStringList shown;
  for (int i = 0; i < servers->count(); ++i) shown << servers->itemText(i);
  EXPECT_EQ(shown, QStringList{"(All)"} +
                       TDM::ServerNamesOf(env.dataModule.cnn.Query(TDM::ServerListStatement(ltSMTP))));
}

}  // namespace
}  // namespace kvt
