/*
 * Tests the SMTP search window against the fixture database. The fixture opens a window, waits for
 * its date range and shows it at a fixed size. After each test it waits for any search to stop
 * before deleting the window. A run clicks btRun and waits until the search has stopped and its
 * totals are known, because the rows and the totals arrive separately. Tests of slow searches use
 * makeSmtpSlow, so Cancel and Close can be seen stopping a statement that is still running on the
 * window's own connection. Further tests cover the row menu's commands, the width of the totals
 * cell and the tab captions.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMdiArea>
#include <QMenu>
#include <QTabBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include "app/reports/date_picker.h"
#include "app/reports/reason_code_list.h"
#include "app/reports/background_query.h"
#include "app/reports/pop3_search_window.h"
#include "app/reports/smtp_search_window.h"
#include "app/reports/total_db_grid.h"
#include "reports/account_groups.h"
#include "reports/chunked_result_model.h"
#include "app/reports/memo_window.h"
#include "tests/app/modal_script.h"
#include "tests/app/one_request_server.h"
#include "tests/app/reports/report_test_environment.h"

namespace kvt {
namespace {

using testing::TModalScript;
using testing::TReportEnvironment;
using testing::WaitFor;

class SMTPSearchWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The window is held by pointer so that TearDown deletes it before env's destructor closes the
    // shared connection.
    window = new Tfrm_SMTPSearch;
    ASSERT_TRUE(testing::InitDateRangeAndWait(*window));
    window->resize(1200, 700);
    window->show();
  }
  void TearDown() override {
    // Waits at most 10 s for a running search to stop before the window goes.
    WaitFor([&] { return !window->isRunning(); });
    delete window;
  }
  template <class T>
  T* child(const char* name) {
    // A missing widget is reported with its name but does not end the test; the caller then gets
    // null.
    T* found = window->findChild<T*>(QString::fromLatin1(name));
    EXPECT_TRUE(found) << name;
    return found;
  }
  void runAndWait() {
    child<QToolButton>("btRun")->click();
    // Rows can be shown with isRunning already false while the totals are still being read, so
    // both conditions must hold for the totals to be final.
    ASSERT_TRUE(WaitFor([&] { return !window->isRunning() && window->totalsKnown; }));
  }

  TReportEnvironment env;
  Tfrm_SMTPSearch* window = nullptr;
};

TEST_F(SMTPSearchWindowTest, DateRangeStartsAtTheDataAndRunFindsEveryRowWithItsCountAndTotal) {
  auto* from = child<TDatePicker>("dtpFrom");
  // The range starts at the data's first day. The From picker is checked and the To picker is left
  // open.
  EXPECT_EQ(from->date(), QDate(2007, 1, 31));
  EXPECT_EQ(from->minimumDate(), QDate(2007, 1, 31));
  EXPECT_TRUE(from->isChecked());
  EXPECT_FALSE(child<TDatePicker>("dtpTo")->isChecked());
  runAndWait();
  const long long all = env.count("SELECT COUNT(*) FROM smtp");
  EXPECT_EQ(window->FoundRows, all);
  EXPECT_EQ(window->statusText(), QString("Trovate n° %1 righe").arg(all));
  // The expected total is every size in kB, shown with two decimals in the current locale;
  // SQLite's TOTAL gives 0.0, not NULL, when there are no rows.
  const double kb = env.dataModule.cnn.Query("SELECT TOTAL(lg_Size)/1024.0 FROM smtp").rows.at(0).at(0).toDouble();
  auto* grid = child<TTotalDBGrid>("grd");
  const int sizeColumn = window->result()->columnIndex("MailSize");
  EXPECT_EQ(grid->TotalText(sizeColumn), QLocale().toString(kb, 'f', 2));
  // A column without a total, such as the IP, shows an empty cell.
  EXPECT_EQ(grid->TotalText(window->result()->columnIndex("lg_FromIP")), "");
  EXPECT_FALSE(window->elapsedText().isEmpty());
  bool isNumber = false;
  // The elapsed time is shown as a whole number.
  window->elapsedText().toInt(&isNumber);
  EXPECT_TRUE(isNumber);
  // The grid shows the columns in order, the log columns hidden.
  QHeaderView* header = grid->horizontalHeader();
  EXPECT_EQ(header->logicalIndex(0), window->result()->columnIndex("lg_Date"));
  // Visual position 4 holds the Sender column.
  EXPECT_EQ(window->result()->headerData(header->logicalIndex(4), Qt::Horizontal).toString(), "Sender");
  EXPECT_TRUE(grid->isColumnHidden(window->result()->columnIndex("lg_log")));
  // The memo shows the decoded log of the current row.
  EXPECT_TRUE(WaitFor([&] { return !child<QPlainTextEdit>("mem")->toPlainText().isEmpty(); }));
}

// The user switches to another database (here: a copy holding one of the rows): the window opened
// before reads the new one at its next run, its totals included.
TEST_F(SMTPSearchWindowTest, AfterTheUserSwitchesDatabasesTheNextRunReadsTheNewOne) {
  runAndWait();
  const long long all = env.count("SELECT COUNT(*) FROM smtp");
  ASSERT_GT(all, 1);
  EXPECT_EQ(window->FoundRows, all);
  // The window's connection before the switch is kept to prove that the next run opens another.
  const std::shared_ptr<Connection> before = WindowConnection(window);

  const QString other = QString::fromStdString(env.temp.file("other.db"));
  // VACUUM INTO writes a full copy of the database to other. The copy then keeps only the row with
  // the lowest lg_AI, so a run on it finds exactly one row.
  env.dataModule.cnn.Execute(QStringLiteral("VACUUM INTO '%1'").arg(other));
  {
    // The copy is edited on a connection that goes out of scope before the data module switches to
    // the file.
    Connection copy;
    copy.Open(QStringLiteral("Provider=SQLite;Data Source=") + other, ssSQLite);
    copy.Execute(QStringLiteral("DELETE FROM smtp WHERE lg_AI<>(SELECT MIN(lg_AI) FROM smtp)"));
  }
  env.dataModule.SetConnectionString(QStringLiteral("Provider=SQLite;Data Source=") + other);
  ASSERT_TRUE(env.dataModule.cnn.IsOpen());

  runAndWait();
  EXPECT_EQ(window->FoundRows, 1);
  EXPECT_EQ(window->statusText(), "Trovate n° 1 righe");
  const std::shared_ptr<Connection> after = WindowConnection(window);
  // The window has opened a new, read-only connection for the new file and keeps it for later
  // statements.
  EXPECT_NE(after, before);
  EXPECT_TRUE(after->IsReadOnly());
  EXPECT_EQ(WindowConnection(window), after) << "opened again once, not at every statement";
}

TEST_F(SMTPSearchWindowTest, AnEmptyResultShowsZeroCountAndZeroTotal) {
  child<QLineEdit>("txtMessageID")->setText("no such message");
  runAndWait();
  EXPECT_EQ(window->result()->rowCount(), 0);
  EXPECT_EQ(window->statusText(), "Trovate n° 0 righe");
  const int sizeColumn = window->result()->columnIndex("MailSize");
  EXPECT_EQ(child<TTotalDBGrid>("grd")->TotalText(sizeColumn), QLocale().toString(0.0, 'f', 2));
}

TEST_F(SMTPSearchWindowTest, RunDisablesRunAndClosingStopsTheRunningSearch) {
  env.makeSmtpSlow();
  child<QLineEdit>("txtFromDomain")->setText("no-such-domain.example");  // read to the end for nothing
  child<QToolButton>("btRun")->click();
  EXPECT_FALSE(child<QToolButton>("btRun")->isEnabled());
  EXPECT_TRUE(window->isRunning());
  // After 300 ms the statement is under way on the window's connection.
  QTest::qWait(300);
  const std::shared_ptr<Connection> connection = WindowConnection(window);
  ASSERT_TRUE(connection->IsExecuting());
  // Closed at once, without a question; the statement stops.
  EXPECT_TRUE(window->close());
  EXPECT_FALSE(window->isVisible());
  // Closing ends the running state at once, before the statement is seen to stop.
  EXPECT_FALSE(window->isRunning());
  EXPECT_TRUE(WaitFor([&] { return !connection->IsExecuting(); }));
}

TEST_F(SMTPSearchWindowTest, EnterInAFilterFieldRunsAndLeavesRunEnabled) {
  auto* ip = child<QLineEdit>("txtIP");
  ip->setText("192.168.*");
  // Return in a filter field starts a run but, unlike a click on Run, leaves Run enabled.
  QTest::keyClick(ip, Qt::Key_Return);
  EXPECT_TRUE(child<QToolButton>("btRun")->isEnabled());
  EXPECT_TRUE(window->isRunning());
  ASSERT_TRUE(WaitFor([&] { return !window->isRunning() && window->totalsKnown; }));
  // The * in the IP filter becomes the SQL wildcard %, so 192.168.* matches every address that
  // starts with 192.168.
  EXPECT_EQ(window->FoundRows, env.count("SELECT COUNT(*) FROM smtp WHERE lg_FromIP LIKE '192.168.%'"));
  EXPECT_GT(window->FoundRows, 0);
}

TEST_F(SMTPSearchWindowTest, SortingByTheSameTitleThreeTimesGivesAscendingDescendingAscending) {
  runAndWait();
  auto* grid = child<TTotalDBGrid>("grd");
  const int column = window->result()->columnIndex("MailSize");
  // The smallest or largest size in kB, read straight from the table, to compare with the first
  // grid row after each sort.
  const auto first = [&](const char* order) {
    return env.dataModule.cnn.Query(QString("SELECT lg_Size/1024.0 FROM smtp ORDER BY lg_Size %1 LIMIT 1").arg(order))
        .rows.at(0)
        .at(0)
        .toDouble();
  };
  for (const char* order : {"ASC", "DESC", "ASC"}) {
    SCOPED_TRACE(order);
    // Emitting the header's signal stands in for a click on the MailSize title; the wait covers
    // the reading that the click starts.
    emit grid->horizontalHeader()->sectionClicked(column);
    ASSERT_TRUE(WaitFor([&] { return !window->isRunning() && window->result()->isOpen(); }));
    EXPECT_DOUBLE_EQ(window->result()->value(0, column).toDouble(), first(order));
  }
  // The sort text names the column only, not the direction.
  EXPECT_EQ(window->sortText(), "MailSize");
}

TEST_F(SMTPSearchWindowTest, CopyAllDataPutsEveryRowTabSeparatedOnTheClipboard) {
  child<QLineEdit>("txtFromDomain")->setText("northwind.cz");
  runAndWait();
  window->CopyAllData();
  ASSERT_TRUE(WaitFor([&] { return !window->isCopying(); }));
  // The clipboard holds a header line plus one line per row. Lines are separated by newlines and
  // cells by tabs, giving 11 columns, with the log given as a row count.
  const QStringList lines = QApplication::clipboard()->text().split('\n');
  const long long rows = env.count("SELECT COUNT(*) FROM smtp WHERE lg_FromDomain='northwind.cz'");
  ASSERT_EQ(lines.size(), rows + 1);
  EXPECT_EQ(lines[0],
            "Date\tTime\tIP\tDuration\tSender\tRecipient\tMailSize [kB]\tResult\tClient session\tMessage ID\tLog "
            "row count");
  EXPECT_EQ(lines[1].split('\t').size(), 11);
  // Dates are copied as day/month/year.
  EXPECT_TRUE(lines[1].startsWith("31/01/2007\t"));
  EXPECT_TRUE(lines[1].contains("@northwind.cz\t"));
}

// Copying reads the open result: the rows not fetched yet come from the same cursor, and rows
// deleted since the search are still in the copy.
class SMTPSearchWindowConcurrency : public SMTPSearchWindowTest {};

TEST_F(SMTPSearchWindowConcurrency, CopyAllDataCopiesTheOpenResult) {
  // Chunks of two rows and a grid 40 pixels high leave the result short of its end after the run,
  // so the copy itself has to fetch the rest.
  window->result()->setChunkSize(2);
  child<QTableView>("grd")->resize(1200, 40);
  runAndWait();
  const long long rows = env.count("SELECT COUNT(*) FROM smtp");
  ASSERT_FALSE(window->result()->atEnd());
  window->CopyAllData();
  EXPECT_TRUE(window->isCopying());
  ASSERT_TRUE(WaitFor([&] { return !window->isCopying(); }));
  const QString copied = QApplication::clipboard()->text();
  EXPECT_EQ(copied.split('\n').size(), rows + 1);
  // The copy fetched every row into the result, not only into the clipboard.
  EXPECT_EQ(window->result()->rowCount(), rows);
  // Every row is deleted on the shared connection and the clipboard is set to other text. The next
  // copy still gives the same text, so it reads the window's open result, not the table.
  env.dataModule.cnn.Execute("DELETE FROM smtp");
  QApplication::clipboard()->setText("before");
  window->CopyAllData();
  ASSERT_TRUE(WaitFor([&] { return !window->isCopying(); }));
  EXPECT_EQ(QApplication::clipboard()->text(), copied);
}

TEST_F(SMTPSearchWindowTest, BlankSenderWinsAndCodesFilter) {
  auto* codes = child<TReasonCodeList>("lstOptions");
  // There are fifteen reason codes, all checked by default; checkOnly keeps SCAN alone.
  EXPECT_EQ(codes->count(), 15);
  EXPECT_EQ(codes->checkedCodes().size(), 15);
  codes->checkOnly(codes->checkedCodes().indexOf("SCAN"));
  EXPECT_EQ(codes->checkedCodes(), QStringList{"SCAN"});
  child<QCheckBox>("chkNullFrom")->setChecked(true);
  child<QLineEdit>("txtFromDomain")->setText("example.com");
  // The blank-sender box wins over the typed domain: both sender fields must be empty, and
  // example.com does not appear.
  EXPECT_EQ(window->BuildWhere(),
            "WHERE (lg_Date>='2007-01-31') AND lg_FromAccount='' AND lg_FromDomain='' AND lg_Error IN('SCAN')");
  codes->setAllChecked(false);
  // With no code checked there is no lg_Error condition at all, not an empty IN list.
  EXPECT_FALSE(window->BuildWhere().contains("lg_Error"));
}

TEST_F(SMTPSearchWindowTest, AChosenGroupWinsAndSurvivesItsDeletion) {
  // The group mixes a domain and an address that holds a quote.
  GroupList() = {std::make_shared<TGroup>(TGroup{"North", {"northwind.cz", "o'brien@irish.ie"}})};
  TModalScript script{[](QWidget* modal) {
    // The group dialog: OK with the first group selected.
    modal->findChild<QPushButton*>("btOK")->click();
  }};
  child<QLineEdit>("txtFromAccount")->setText("typed");
  // The group dialog opens modally, and the queued step confirms it with the first group selected.
  window->btGroupsFromClick();
  ASSERT_TRUE(window->FromGroup().has_value());
  EXPECT_EQ(child<QLineEdit>("txtFromAccount")->text(), "North");
  EXPECT_FALSE(child<QLineEdit>("txtFromAccount")->isEnabled());
  GroupList().clear();  // deleted in another window
  runAndWait();
  // The run still filters by the chosen group's items even though GroupList() no longer holds the
  // group.
  EXPECT_EQ(window->FoundRows, env.count("SELECT COUNT(*) FROM smtp WHERE lg_FromDomain='northwind.cz'"));
  // "None" clears the side again.
  script.add([](QWidget* modal) { modal->findChild<QPushButton*>("btNone")->click(); });
  window->btGroupsFromClick();
  EXPECT_FALSE(window->FromGroup().has_value());
  EXPECT_TRUE(child<QLineEdit>("txtFromAccount")->isEnabled());
  EXPECT_EQ(child<QLineEdit>("txtFromAccount")->text(), "");
}

TEST_F(SMTPSearchWindowTest, AtInTheAccountFieldMovesToTheDomainField) {
  auto* account = child<QLineEdit>("txtFromAccount");
  account->setFocus();
  // Typing @ moves the focus to the domain field, and the @ itself is not kept.
  QTest::keyClicks(account, "joe@");
  EXPECT_EQ(account->text(), "joe");
  EXPECT_EQ(window->focusWidget(), child<QLineEdit>("txtFromDomain"));
}

TEST_F(SMTPSearchWindowTest, CancelStopsARunningSearch) {
  env.makeSmtpSlow();
  child<QLineEdit>("txtFromDomain")->setText("no-such-domain.example");  // read to the end for nothing
  child<QToolButton>("btRun")->click();
  QTest::qWait(300);
  ASSERT_TRUE(window->isRunning());
  const std::shared_ptr<Connection> connection = WindowConnection(window);
  ASSERT_TRUE(connection->IsExecuting());
  EXPECT_TRUE(child<QToolButton>("btCancel")->isEnabled());
  child<QToolButton>("btCancel")->click();
  // Cancel returns with the window idle and Run enabled again, before the statement is seen to
  // stop.
  EXPECT_FALSE(window->isRunning());
  EXPECT_TRUE(child<QToolButton>("btRun")->isEnabled());
  EXPECT_EQ(window->statusText(), "Cancelled.");
  // The statement itself stopped: the connection is free long before it could have ended.
  EXPECT_TRUE(WaitFor([&] { return !connection->IsExecuting(); }));
}

TEST_F(SMTPSearchWindowConcurrency, CancelStopsTheTotalsOfTheSearch) {
  env.makeSmtpSlow();
  child<QToolButton>("btRun")->click();
  // Rows arrive and the search stops running while the totals are still being read over the slow
  // view.
  ASSERT_TRUE(WaitFor([&] { return !window->isRunning() && window->result()->rowCount() > 0; }));
  QTest::qWait(300);
  // After 300 ms the totals are still unknown, so the Cancel below stops the totals statement
  // rather than the search.
  ASSERT_FALSE(window->totalsKnown);
  const std::shared_ptr<Connection> connection = WindowConnection(window);
  ASSERT_TRUE(connection->IsExecuting());
  ASSERT_TRUE(child<QToolButton>("btCancel")->isEnabled());
  child<QToolButton>("btCancel")->click();
  EXPECT_EQ(window->statusText(), "Cancelled.");
  // Once nothing is left to stop, Cancel is disabled.
  EXPECT_FALSE(child<QToolButton>("btCancel")->isEnabled());
  EXPECT_TRUE(WaitFor([&] { return !connection->IsExecuting(); }));
  EXPECT_GT(window->result()->rowCount(), 0);  // the rows shown stay
  EXPECT_FALSE(window->totalsKnown);
}

}  // namespace
}  // namespace kvt

namespace kvt {
namespace {

TEST(SMTPSearchRowCommandsTest, WhoIsMenuAndRowCommandsUseTheCurrentRow) {
  TReportEnvironment env;
  // A loopback whois server that waits for a line ending in CRLF and answers with one line.
  testing::TOneRequestServer whois("\r\n", QByteArray("answer for the address\r\n"));
  // Two services: Local has both a web URL and a WhoIs host, and WebOnly has only a URL. The Web
  // entry below puts the row's IP where $VAR$ stands.
  env.dataModule.WhoIs.LoadConfigText("[IPWHOIS]\nName=Local\nURL=https://ip.example/?q=$VAR$\nWhoIs=127.0.0.1\n"
                                      "[IPWHOIS]\nName=WebOnly\nURL=https://web.example/$VAR$\n");
  // Points whois queries at the test server's port.
  env.dataModule.WhoIs.SetWhoIsPort(whois.port());
  QList<QUrl> opened;
  // URL openings and program starts go to these callbacks, which record them and report success.
  env.dataModule.WhoIs.SetUrlOpener([&](const QUrl& url) {
    opened << url;
    return true;
  });
  QStringList started;
  env.dataModule.WhoIs.SetProgramStarter([&](const QString& program, const QStringList& arguments) {
    started << program + " " + arguments.join(' ');
    return true;
  });
  env.dataModule.WhoIs.SetTerminalProgram("term");
  Tfrm_SMTPSearch window;
  ASSERT_TRUE(testing::InitDateRangeAndWait(window));
  window.show();
  auto* menu = window.findChild<QMenu*>("popGrid");
  QStringList services;
  for (QAction* action : menu->actions())
    if (action->menu()) services << action->text();
  EXPECT_EQ(services, (QStringList{"Local", "WebOnly"}));
  // The service submenus are the last two actions, and Local is the one before WebOnly.
  QAction* local = menu->actions().at(menu->actions().size() - 2);
  ASSERT_EQ(local->menu()->actions().size(), 2);
  // Local gets a Web entry for its URL and a WhoIs entry for its host.
  EXPECT_EQ(local->menu()->actions().at(0)->text(), "W&eb");
  EXPECT_EQ(local->menu()->actions().at(1)->text(), "W&hoIs");

  // Without a result nothing happens.
  window.findChild<QAction*>("popGoToIPURL")->trigger();
  EXPECT_TRUE(opened.isEmpty());

  window.findChild<QLineEdit*>("txtFromDomain")->setText("northwind.cz");
  window.findChild<QToolButton*>("btRun")->click();
  ASSERT_TRUE(WaitFor([&] { return !window.isRunning() && window.totalsKnown; }));
  // The current row's sender IP, which each command below uses.
  const QString ip = window.currentValue("lg_FromIP");
  ASSERT_FALSE(ip.isEmpty());
  window.findChild<QAction*>("popGoToIPURL")->trigger();
  window.findChild<QAction*>("popGoToSenderDomain")->trigger();
  local->menu()->actions().at(0)->trigger();
  ASSERT_EQ(opened.size(), 3);
  EXPECT_EQ(opened[0].toString(), "http://" + ip);
  EXPECT_EQ(opened[1].toString(), "http://www.northwind.cz");
  EXPECT_EQ(opened[2].toString(), "https://ip.example/?q=" + ip);
  // Telnet starts the terminal program with the IP among its arguments.
  window.findChild<QAction*>("popTelnet")->trigger();
  ASSERT_EQ(started.size(), 1);
  EXPECT_TRUE(started[0].contains(ip)) << started[0].toStdString();

  local->menu()->actions().at(1)->trigger();
  // The whois query is the IP followed by CRLF. The server answers and closes, and the answer
  // appears in a memo window that is a child of the search window.
  EXPECT_EQ(whois.request, (ip + "\r\n").toLatin1());
  Tfrm_Memo* memo = window.findChild<Tfrm_Memo*>();
  ASSERT_TRUE(memo);
  EXPECT_TRUE(memo->text().contains("answer for the address"));
}

}  // namespace
}  // namespace kvt

namespace kvt {
namespace {

// A total of twenty million kB is read whole: its cell is as wide as its bold text.
TEST_F(SMTPSearchWindowTest, TheTotalsCellFitsItsText) {
  // One row of 20879594813 bytes, which is 20390229.31 kB (20390229 × 1024 = 20879594496, with 317
  // bytes left over), so the total takes at least the 13 characters of "20,390,229.31".
  env.dataModule.cnn.Execute(
      "INSERT INTO smtp (lg_Date,lg_Time,lg_Size,lg_Error,lg_ClientSession) VALUES "
      "('2007-01-31','10:00:00',20879594813,'OK','N')");
  runAndWait();
  auto* grid = child<TTotalDBGrid>("grd");
  const int column = window->result()->columnIndex("MailSize");
  const QString total = grid->TotalText(column);
  EXPECT_GE(total.size(), QString("20,390,229.31").size()) << total.toStdString();
  QFont bold = grid->font();
  bold.setBold(true);
  // The cell must be at least 5 pixels wider than the total drawn in bold.
  EXPECT_GE(grid->columnWidth(column), QFontMetrics(bold).horizontalAdvance(total) + 5) << total.toStdString();
  // No title is cut either, the sort arrow included.
  for (int c = 0; c < window->result()->columnCount(); ++c) {
    if (grid->isColumnHidden(c)) continue;
    const QString title = window->result()->headerData(c, Qt::Horizontal).toString();
    SCOPED_TRACE(title.toStdString());
    // Each title needs 12 pixels beyond its text, room that includes the sort arrow.
    EXPECT_GE(grid->columnWidth(c), grid->horizontalHeader()->fontMetrics().horizontalAdvance(title) + 12);
  }
}

// Both searches are captioned "Mail search"; their tabs tell them apart.
TEST(SearchWindowsTabTest, TheTabsNameTheirProtocol) {
  TReportEnvironment env;
  QMdiArea area;
  // The tabbed view gives the area a tab bar, and each tab takes its text from its subwindow.
  area.setViewMode(QMdiArea::TabbedView);
  auto* smtp = new Tfrm_SMTPSearch;
  auto* pop3 = new Tfrm_POP3Search;
  area.addSubWindow(smtp);
  area.addSubWindow(pop3);
  area.resize(1000, 700);
  area.show();
  smtp->show();
  pop3->show();
  EXPECT_EQ(smtp->windowTitle(), "Mail search");
  EXPECT_EQ(pop3->windowTitle(), "Mail search");
  auto* tabs = area.findChild<QTabBar*>();
  ASSERT_TRUE(tabs);
  ASSERT_EQ(tabs->count(), 2);
  // The two windows share one title, but each tab adds its protocol in parentheses.
  EXPECT_EQ(tabs->tabText(0), "Mail search (SMTP)");
  EXPECT_EQ(tabs->tabText(1), "Mail search (POP3)");
  // A translated caption keeps its protocol.
  smtp->setWindowTitle("Ricerca posta");
  // The protocol is added to whatever title is set, so changing the title updates the tab.
  EXPECT_EQ(tabs->tabText(0), "Ricerca posta (SMTP)");
}

}  // namespace
}  // namespace kvt
