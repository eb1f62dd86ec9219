/*
 * Tests the POP3 search window on the fixture database. The account list arrives in the background
 * while the Account button waits. The date range comes from the pop3 table, and the reason codes
 * and an account group narrow the WHERE clause. Registration lets the main window open each search
 * only once. After each run the test waits until the search has stopped and its totals are known.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QToolButton>

#include "app/reports/date_picker.h"
#include "app/reports/list_window.h"
#include "app/reports/pop3_search_window.h"
#include "app/reports/reason_code_list.h"
#include "app/shell/main_window.h"
#include "app/shell/window_factory.h"
#include "reports/chunked_result_model.h"
#include "reports/pop3_search_query.h"
#include "tests/app/modal_script.h"
#include "tests/app/reports/report_test_environment.h"

namespace kvt {
namespace {

using testing::TReportEnvironment;
using testing::WaitFor;

// The account list is read on the connection's thread: the button waits, the window does not;
// the list is offered once it has arrived.
TEST(POP3SearchWindowTest, TheAccountListIsReadInTheBackground) {
  TReportEnvironment env;
  Tfrm_POP3Search window;
  window.show();
  // The first account from the same statement the window uses is the one that the script types
  // into the list.
  const QString first =
      env.dataModule.cnn.Query(TPOP3SearchQuery::AccountListStatement()).rows.at(0).at(0).toString();
  testing::TModalScript script({[&](QWidget* modal) {
    auto* list = qobject_cast<Tfrm_List*>(modal);
    ASSERT_TRUE(list);
    // The step calls the picker's handlers directly: it searches for the account and confirms, so
    // the first match is taken.
    list->txtSearchChange(first);
    list->btOKClick();
  }});
  auto* button = window.findChild<QToolButton*>("btAccount");
  button->click();
  // The button is disabled right after the click, while the list is still on its way; click() has
  // already returned, so the window's thread is not held up.
  EXPECT_FALSE(button->isEnabled()) << "the list is being read";
  // Done once the script's only step has run and the button is enabled again.
  ASSERT_TRUE(WaitFor([&] { return script.remaining() == 0 && button->isEnabled(); }));
  EXPECT_EQ(window.findChild<QLineEdit*>("txtAccount")->text(), first);
  EXPECT_EQ(script.unexpected, 0);
}

TEST(POP3SearchWindowTest, DatesComeFromPop3AndCodesAndGroupsFilter) {
  TReportEnvironment env;
  Tfrm_POP3Search window;
  ASSERT_TRUE(testing::InitDateRangeAndWait(window));
  window.show();
  EXPECT_EQ(window.findChild<TDatePicker*>("dtpFrom")->date(), QDate(2007, 1, 31));
  auto* codes = window.findChild<TReasonCodeList*>("lstOptions");
  ASSERT_TRUE(codes);
  // OK and PASS are checked by default. Unchecking PASS at row 1 leaves only OK, so the run must
  // find exactly the pop3 rows whose pop_Error is OK.
  EXPECT_EQ(codes->checkedCodes(), (QStringList{"OK", "PASS"}));
  codes->item(1)->setCheckState(Qt::Unchecked);
  window.findChild<QToolButton*>("btRun")->click();
  ASSERT_TRUE(WaitFor([&] { return !window.isRunning() && window.totalsKnown; }));
  const long long ok = env.count("SELECT COUNT(*) FROM pop3 WHERE pop_Error='OK'");
  EXPECT_EQ(window.FoundRows, ok);
  EXPECT_EQ(window.result()->rowCount(), ok);
  EXPECT_EQ(window.statusText(), QString("Trovate n° %1 righe").arg(ok));

  // With no code checked, the WHERE clause holds no pop_Error condition. The group's accounts
  // replace the account field, which is disabled while a group is chosen.
  codes->setAllChecked(false);
  window.setAccountGroup(TChosenGroup{"Two", {"pavel_cerny@initech.co.uk", "robert.green5"}});
  EXPECT_FALSE(window.findChild<QLineEdit*>("txtAccount")->isEnabled());
  EXPECT_EQ(window.BuildWhere(),
            "WHERE (pop_Date>='2007-01-31') AND (pop_Account='pavel_cerny@initech.co.uk' OR "
            "pop_Account='robert.green5')");
  window.findChild<QToolButton*>("btRun")->click();
  ASSERT_TRUE(WaitFor([&] { return !window.isRunning() && window.totalsKnown; }));
  // The group's two accounts find two rows in the fixture.
  EXPECT_EQ(window.FoundRows, 2);
}

TEST(ReportWindowRegistrationTest, TheMainWindowOpensBothSearchesOnce) {
  TReportEnvironment env;
  // Both factories are registered before the main window is built, and that enables its two
  // buttons. They are unregistered after the window is gone, so later tests start without them.
  Tfrm_SMTPSearch::RegisterWindow();
  Tfrm_POP3Search::RegisterWindow();
  {
    Tfrm_Main main(nullptr, false);
    auto* smtp = main.findChild<QToolButton*>("tlbSMTPMailSearch");
    auto* pop3 = main.findChild<QToolButton*>("tlbPOP3MailSearch");
    ASSERT_TRUE(smtp && pop3);
    EXPECT_TRUE(smtp->isEnabled());
    EXPECT_TRUE(pop3->isEnabled());
    smtp->click();
    QWidget* window = main.openedWindow(Tfrm_SMTPSearch::kClassName);
    ASSERT_TRUE(qobject_cast<Tfrm_SMTPSearch*>(window));
    // A second click gives back the window that is already open rather than a new one.
    smtp->click();
    EXPECT_EQ(main.openedWindow(Tfrm_SMTPSearch::kClassName), window);
    pop3->click();
    EXPECT_TRUE(qobject_cast<Tfrm_POP3Search*>(main.openedWindow(Tfrm_POP3Search::kClassName)));
  }
  TWindowFactories::instance().unregisterWindow(Tfrm_SMTPSearch::kClassName);
  TWindowFactories::instance().unregisterWindow(Tfrm_POP3Search::kClassName);
}

}  // namespace
}  // namespace kvt
