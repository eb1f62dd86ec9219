/*
 * GUI tests for the SQL window against the test database of TReportEnvironment. They cover running
 * statements, stepping through the history, parameter inputs, completion, copying the grid, the
 * long-text panel, Cancel, file import and export, and buttons for saved queries. The fixture
 * removes the history file and clears the shared lists before it builds and shows a window, and
 * cancels any run before deleting it. Statements and copies run in the background, so tests poll
 * isRunning, isCopying or the result with WaitFor. TModalScript answers the dialogs a step opens.
 */
#include "app/console/sql_window.h"

#include <Qsci/qsciscintilla.h>

#include <QClipboard>
#include <QDateEdit>
#include <QFile>
#include <QHeaderView>
#include <QLocale>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

#include "app/console/sql_history.h"
#include "app/reports/message_detail_window.h"
#include "reports/chunked_result_model.h"
#include "reports/value_texts.h"
#include "tests/app/modal_script.h"
#include "tests/app/reports/report_test_environment.h"

namespace kvt {
namespace {

using testing::TModalScript;
using testing::TReportEnvironment;
using testing::WaitFor;

class SQLWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Without this, a history file left by an earlier test would be read by the new window.
    QFile::remove(SQLHistoryFileName());
    SQLHistory().Clear();
    SavedQueries().Clear();
    window = new Tfrm_SQL;
    // Keeps the window alive when it is closed, so the delete in TearDown is its only owner.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->resize(1200, 800);
    window->show();
  }
  void TearDown() override {
    // Stops a run still going before the window it reports to is deleted.
    if (window->isRunning()) window->btCancelClick();
    delete window;
    SQLHistory().Clear();
  }
  void setSQL(const QString& text) {
    window->memSQL->setText(text);  // as typed: the change event runs
  }
  // Runs the editor's statement; true when a result arrived without an error box.
  bool execute(TModalScript* script = nullptr) {
    window->btExecuteClick();
    // done is false when WaitFor gives up before the run ends.
    const bool done = WaitFor([&] { return !window->isRunning(); });
    // A script that recorded any dialog text means an error box was shown.
    return done && window->result()->isOpen() && (!script || script->texts.isEmpty());
  }

  TReportEnvironment env;
  Tfrm_SQL* window = nullptr;
};

TEST_F(SQLWindowTest, StartsWithItsTextAndLayout) {
  EXPECT_EQ(window->memSQL->text(), "select * \nfrom smtp");
  EXPECT_FALSE(window->pnlParameters->isVisible());
  // A height of 0 means the long-text panel is collapsed.
  EXPECT_EQ(window->mem->height(), 0);
  EXPECT_FALSE(window->tlbPrevious->isEnabled());
  EXPECT_FALSE(window->tlbNext->isEnabled());
  EXPECT_EQ(Tfrm_SQL::CompletionItems().size(), 109);
  EXPECT_EQ(Tfrm_SQL::CompletionItems().front(), "AND");
  EXPECT_EQ(Tfrm_SQL::CompletionItems().back(), "smtp");
  // Only the word before " - " is inserted; an entry without it is inserted whole, trailing space
  // included.
  EXPECT_EQ(Tfrm_SQL::CompletionInsertWord("lg_AI - recordID"), "lg_AI");
  EXPECT_EQ(Tfrm_SQL::CompletionInsertWord("lg_DT "), "lg_DT ");
  EXPECT_EQ(Tfrm_SQL::CompletionInsertWord("WHERE "), "WHERE ");
}

TEST_F(SQLWindowTest, AGoodStatementEntersTheHistoryAndItsFileARejectedOneChangesNeither) {
  setSQL("select lg_MessageID, lg_Time\nfrom smtp -- every row\nwhere lg_Date = '2007-01-31'");
  ASSERT_TRUE(execute());
  EXPECT_EQ(window->result()->rowCount() > 0, true);
  ASSERT_EQ(SQLHistory().Count(), 1);
  EXPECT_EQ(SQLHistory().Current, 0);
  // The stored lines are BuildSQLText's lines: an empty first line from the leading CRLF, the
  // comment cut and its preceding space kept.
  EXPECT_EQ(SQLHistory().Item(0).Lines,
            (QStringList{"", "select lg_MessageID, lg_Time", "from smtp ", "where lg_Date = '2007-01-31'"}));
  EXPECT_EQ(SQLHistory().Item(0).SQLSyntax, ssSQLite);
  TSQLHistory file;
  file.LoadFromFile(SQLHistoryFileName());
  ASSERT_EQ(file.Count(), 1);
  EXPECT_EQ(file.Item(0).Lines, SQLHistory().Item(0).Lines);
  // The status gives the current row and the total, as "1 of " followed by the count.
  EXPECT_TRUE(window->statusText().startsWith("1 of ")) << window->statusText().toStdString();

  // A comment cut inside quotes leaves "select '" for the database to reject.
  TModalScript script{TModalScript::Accept()};
  setSQL("select '--x' from smtp");
  // The rejected statement shows one error box, which the script accepts; neither the history nor
  // its file gains an entry.
  EXPECT_FALSE(execute(&script));
  EXPECT_EQ(script.texts.size(), 1) << script.texts.join("|").toStdString();
  EXPECT_EQ(SQLHistory().Count(), 1);
  TSQLHistory again;
  again.LoadFromFile(SQLHistoryFileName());
  EXPECT_EQ(again.Count(), 1);
  EXPECT_FALSE(window->isRunning());
  EXPECT_TRUE(window->tlbExecute->isEnabled());
}

TEST_F(SQLWindowTest, PreviousAndNextStepThroughTheHistory) {
  for (const char* text : {"select 1", "select 2", "select 3"}) {
    setSQL(text);
    ASSERT_TRUE(execute());
  }
  EXPECT_TRUE(window->tlbPrevious->isEnabled());
  EXPECT_FALSE(window->tlbNext->isEnabled());
  window->btPreviousClick();
  // A history item is loaded with its lines joined by "\n", so the empty first line becomes a
  // leading newline.
  EXPECT_EQ(window->memSQL->text(), "\nselect 2");
  window->btPreviousClick();
  EXPECT_EQ(window->memSQL->text(), "\nselect 1");
  EXPECT_FALSE(window->tlbPrevious->isEnabled());
  EXPECT_TRUE(window->tlbNext->isEnabled());
  window->btNextClick();
  EXPECT_EQ(window->memSQL->text(), "\nselect 2");
  // An edit: only Next, leading to the oldest.
  setSQL("select 9");
  // Any edit deselects the history item.
  EXPECT_EQ(SQLHistory().Current, -1);
  EXPECT_FALSE(window->tlbPrevious->isEnabled());
  EXPECT_TRUE(window->tlbNext->isEnabled());
  window->btNextClick();
  EXPECT_EQ(window->memSQL->text(), "\nselect 1");
}

TEST_F(SQLWindowTest, ParametersGiveInputsAndTheirValuesAreRun) {
  const QLocale saved;
  // The inputs are built by the change event during setSQL, so the locale only needs to be set for
  // that call.
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
  setSQL("select count(*) from smtp\nwhere lg_FromDomain <> ':[Domain:example]'\n"
         "and lg_Date >= ':[From:01/01/2005:DATE:yyyy-mm-dd]' and lg_Size > :[n:10:INTEGER]");
  QLocale::setDefault(saved);
  ASSERT_TRUE(window->pnlParameters->isVisible());
  // There is one control per placeholder, of a kind chosen by type: a line edit for text, a date
  // edit for DATE and a spin box for INTEGER.
  ASSERT_EQ(window->ParameterControls().size(), 3u);
  EXPECT_EQ(qobject_cast<QLineEdit*>(window->ParameterControls()[0])->text(), "example");
  EXPECT_EQ(qobject_cast<QDateEdit*>(window->ParameterControls()[1])->date(), QDate(2005, 1, 1));
  EXPECT_EQ(qobject_cast<QSpinBox*>(window->ParameterControls()[2])->value(), 10);
  qobject_cast<QLineEdit*>(window->ParameterControls()[0])->setText("northwind.cz");
  // The date is written in the placeholder's own format and the integer without quotes.
  EXPECT_EQ(window->StatementText(), "\r\nselect count(*) from smtp\r\nwhere lg_FromDomain <> 'northwind.cz'\r\n"
                                     "and lg_Date >= '2005-01-01' and lg_Size > 10");
  // Enter in an input runs the statement.
  QTest::keyClick(window->ParameterControls()[0], Qt::Key_Return);
  ASSERT_TRUE(WaitFor([&] { return !window->isRunning() && window->result()->isOpen(); }));
  EXPECT_EQ(window->result()->value(0, 0).toLongLong(),
            env.count("SELECT COUNT(*) FROM smtp WHERE lg_FromDomain <> 'northwind.cz' AND lg_Size > 10"));
}

TEST_F(SQLWindowTest, CompletionListsMatchingEntriesAndInsertsTheirWord) {
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  window->memSQL->setFocus();
  setSQL("select lg_Fr");
  // Column 12 is the end of "select lg_Fr", the prefix that the chosen entry replaces.
  window->memSQL->setCursorPosition(0, 12);
  QTest::keyClick(window->memSQL, Qt::Key_Space, Qt::ControlModifier);
  EXPECT_TRUE(window->memSQL->isListActive());
  window->memSQL->cancelList();
  // The signal is emitted directly with an entry's full text; only its word before " - " replaces
  // the prefix.
  emit window->memSQL->userListActivated(1, "lg_FromIP - the IP from which connection arrived");
  EXPECT_EQ(window->memSQL->text(), "select lg_FromIP");
  // "." opens it too.
  window->memSQL->setCursorPosition(0, 16);
  QTest::keyClick(window->memSQL, Qt::Key_Period);
  // The list opens after the key event, hence the wait.
  EXPECT_TRUE(WaitFor([&] { return window->memSQL->isListActive(); }));
  window->memSQL->cancelList();
}

TEST_F(SQLWindowTest, F9RunsFromTheEditorAndTheGridCopiesEveryRow) {
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  window->memSQL->setFocus();
  setSQL("select lg_AI, lg_Time from smtp order by lg_AI");
  QTest::keyClick(window->memSQL, Qt::Key_F9);
  ASSERT_TRUE(WaitFor([&] { return !window->isRunning() && window->result()->isOpen(); }));
  window->popGrdCopyToClipboardClick();
  ASSERT_TRUE(WaitFor([&] { return !window->isCopying(); }));
  // The copy has one tab-separated title line, then one line per row and no final newline, so
  // there are rows + 1 lines.
  const QStringList lines = QApplication::clipboard()->text().split('\n');
  EXPECT_EQ(lines.size(), env.count("select count(*) from smtp") + 1);
  EXPECT_EQ(lines.front(), "lg_AI\tlg_Time");
  // The time column is written as hh:nn:ss, 8 characters.
  EXPECT_EQ(lines.at(1).section('\t', 1).size(), 8);
}

TEST_F(SQLWindowTest, F5RunsFromTheGrid) {
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  window->grd->setFocus();
  // F5 with the grid focused runs the default text, which enters the history.
  QTest::keyClick(window->grd, Qt::Key_F5);
  ASSERT_TRUE(WaitFor([&] { return !window->isRunning() && window->result()->isOpen(); }));
  EXPECT_EQ(SQLHistory().Count(), 1);
}

TEST_F(SQLWindowTest, ALogColumnShowsItsDecodedTextAndAMessageIDOpensTheDetail) {
  setSQL("select lg_MessageID, lg_Time, lg_Log from smtp where lg_MessageID <> '' order by lg_AI");
  ASSERT_TRUE(execute());
  // memoField names the long-text column of the result, which opens the panel.
  EXPECT_EQ(window->memoField(), "lg_Log");
  EXPECT_GT(window->mem->height(), 0);
  const QModelIndex logCell = window->result()->index(0, 2);
  QStyleOptionViewItem option;
  EXPECT_TRUE(WaitFor([&] { return !window->mem->toPlainText().isEmpty(); }));
  const QString decoded = window->mem->toPlainText();
  EXPECT_EQ(decoded, DecodedLogText(window->result()->value(0, 2)));
  EXPECT_FALSE(decoded.startsWith("("));
  EXPECT_TRUE(window->grd->model()->data(logCell).isValid());
  // The clipboard gets the log as the panel shows it, not the stored text.
  window->popGrdCopyToClipboardClick();
  ASSERT_TRUE(WaitFor([&] { return !window->isCopying(); }));
  EXPECT_TRUE(QApplication::clipboard()->text().contains(decoded));
  EXPECT_FALSE(QApplication::clipboard()->text().contains(window->result()->value(0, 2).toString()));
  // Times as hh:nn:ss.
  EXPECT_EQ(window->result()->displayText(0, 1).size(), 8);

  QString detailOf;
  // Closes whatever modal opens and records the title when it is the message detail.
  TModalScript script{[&](QWidget* modal) {
    if (auto* detail = qobject_cast<Tfrm_MessageDetail*>(modal)) detailOf = detail->windowTitle();
    qobject_cast<QDialog*>(modal)->reject();
  }};
  const QString id = window->result()->value(0, 0).toString();
  // A click on a message ID cell opens the detail dialog for that ID.
  window->grdCellClick(window->result()->index(0, 0));
  EXPECT_EQ(script.remaining(), 0u);
  EXPECT_TRUE(detailOf.contains(id)) << detailOf.toStdString();

  // A result without a long-text field closes the panel; the next one with it reopens it.
  setSQL("select lg_MessageID from smtp");
  ASSERT_TRUE(execute());
  EXPECT_EQ(window->mem->height(), 0);
  setSQL("select lg_Log from smtp");
  ASSERT_TRUE(execute());
  // The panel reopens at a height of 90 pixels.
  EXPECT_EQ(window->mem->height(), 90);
}

// Copying reads the open result; the statement is never run again for it.
class SQLWindowConcurrency : public SQLWindowTest {};

TEST_F(SQLWindowConcurrency, CopyNeverRunsAStatementAgain) {
  // Neither statement gives rows; if copying ran the INSERT again, the table would hold two rows.
  for (const char* statement : {"CREATE TABLE t(x)", "INSERT INTO t VALUES(1)"}) {
    SCOPED_TRACE(statement);
    setSQL(statement);
    ASSERT_TRUE(execute());
    QApplication::clipboard()->setText("before");
    window->popGrdCopyToClipboardClick();
    ASSERT_TRUE(WaitFor([&] { return !window->isCopying(); }));
  }
  EXPECT_EQ(env.count("SELECT COUNT(*) FROM t"), 1);
}

TEST_F(SQLWindowConcurrency, CopyReadsTheOpenCursorToItsEnd) {
  setSQL("with recursive n(i) as (select 1 union all select i + 1 from n where i < 10000) select i from n");
  ASSERT_TRUE(execute());
  // The result is read in chunks, so fewer than all 10000 rows are loaded before the copy.
  ASSERT_FALSE(window->result()->atEnd());
  ASSERT_LT(window->result()->rowCount(), 10000);
  window->popGrdCopyToClipboardClick();
  EXPECT_TRUE(window->isCopying());
  // While copying, Execute is disabled and only Cancel stays enabled.
  EXPECT_FALSE(window->tlbExecute->isEnabled());
  EXPECT_TRUE(window->btCancel->isEnabled());
  ASSERT_TRUE(WaitFor([&] { return !window->isCopying(); }));
  const QStringList lines = QApplication::clipboard()->text().split('\n');
  // One title line plus 10000 rows.
  ASSERT_EQ(lines.size(), 10001);
  EXPECT_EQ(lines.front(), "i");
  EXPECT_EQ(lines.at(1), "1");
  EXPECT_EQ(lines.back(), "10000");
  EXPECT_TRUE(window->tlbExecute->isEnabled());
  EXPECT_FALSE(window->btCancel->isEnabled());
}

TEST_F(SQLWindowConcurrency, CancelEndsACopyAndKeepsTheRowsRead) {
  setSQL("with recursive n(i) as (select 1 union all select i + 1 from n where i < 5000000) select i from n");
  ASSERT_TRUE(execute());
  QApplication::clipboard()->setText("before");
  window->popGrdCopyToClipboardClick();
  ASSERT_TRUE(window->isCopying());
  window->btCancelClick();
  // Cancel ends the copy at once and sets the status.
  EXPECT_FALSE(window->isCopying());
  EXPECT_EQ(window->statusText(), "Cancelled.");
  QTest::qWait(200);  // the chunk being read arrives and starts no other
  const int rows = window->result()->rowCount();
  QTest::qWait(200);
  EXPECT_EQ(window->result()->rowCount(), rows);
  EXPECT_FALSE(window->result()->atEnd());
  // A cancelled copy leaves the clipboard as it was.
  EXPECT_EQ(QApplication::clipboard()->text(), "before");
}

// The text is built off the user-interface thread: Cancel meanwhile drops it, and a copy that
// follows is whole.
TEST_F(SQLWindowConcurrency, CancelWhileTheTextIsBuiltLeavesTheClipboard) {
  setSQL("with recursive n(i) as (select 1 union all select i + 1 from n where i < 3) select i from n");
  ASSERT_TRUE(execute());
  // Every row is already read, so the copy only builds the text, and the cancel reaches it at that
  // stage.
  ASSERT_TRUE(window->result()->atEnd());
  QApplication::clipboard()->setText("before");
  window->popGrdCopyToClipboardClick();
  EXPECT_TRUE(window->isCopying());
  EXPECT_TRUE(window->btCancel->isEnabled());
  window->btCancelClick();
  EXPECT_FALSE(window->isCopying());
  QTest::qWait(200);
  EXPECT_EQ(QApplication::clipboard()->text(), "before");
  EXPECT_EQ(window->statusText(), "Cancelled.");
  window->popGrdCopyToClipboardClick();
  ASSERT_TRUE(WaitFor([&] { return !window->isCopying(); }));
  // A later copy is complete, with no newline after the last row.
  EXPECT_EQ(QApplication::clipboard()->text(), "i\n1\n2\n3");
}

TEST_F(SQLWindowTest, CancelStopsALongStatement) {
  // The recursion has no end, so only Cancel can stop it.
  setSQL("with recursive c(x) as (select 1 union all select x + 1 from c) select count(*) from c");
  window->btExecuteClick();
  ASSERT_TRUE(window->isRunning());
  QTest::qWait(300);
  ASSERT_TRUE(window->isRunning());
  window->btCancel->click();
  // Cancel returns with the run already ended, and nothing enters the history.
  EXPECT_FALSE(window->isRunning());
  EXPECT_EQ(window->statusText(), "Cancelled.");
  EXPECT_EQ(SQLHistory().Count(), 0);
  // The connection is free again at once.
  setSQL("select 42");
  ASSERT_TRUE(execute());
  EXPECT_EQ(window->result()->value(0, 0).toInt(), 42);
}

TEST_F(SQLWindowTest, ExportAndImportKeepTheText) {
  const QString text = QString::fromUtf8(
      "select *\n  from pop3 -- caf\xc3\xa9\nwhere x = '\xc5\xbc\xc3\xb3\xc5\x82w\xe2\x82\xac.pl'");
  setSQL(text);
  const QString file = QString::fromStdString(env.temp.file("query.sql"));
  window->ExportSQLFile(file);
  EXPECT_EQ(testing::ReadFileBytes(file.toStdString()),
            text.toUtf8().replace("\n", "\r\n").toStdString() + "\r\n");
  setSQL("x");
  window->ImportSQLFile(file);
  // Import turns CRLF back into "\n" and drops the final line break.
  EXPECT_EQ(window->memSQL->text(), text);

  // A file of an earlier version, one byte per character.
  window->ImportSQLFile(QString::fromStdString(env.temp.write("old.sql", "select 'caf\xe9'\r\n")));
  EXPECT_EQ(window->memSQL->text(), QString::fromUtf8("select 'caf\xc3\xa9'"));
}

TEST_F(SQLWindowTest, SavedQueriesOfTheCurrentSyntaxGetButtonsThatRunThem) {
  // Buttons are built from SavedQueries when the window is made, so the window is deleted and made
  // again after the list is filled.
  delete window;
  SavedQueries().AddQuery({"select count(*) from pop3"}).Name = "Pop count";
  SavedQueries().Item(0).SQLSyntax = ssSQLite;
  SavedQueries().AddQuery({"select 1"}).Name = "Other dialect";
  window = new Tfrm_SQL;
  window->setAttribute(Qt::WA_DeleteOnClose, false);
  // Only the query whose syntax matches the window's, SQLite, gets a button; the other keeps the
  // default syntax.
  ASSERT_EQ(window->tlbQueries->actions().size(), 1);
  EXPECT_EQ(window->tlbQueries->actions().at(0)->text(), "Pop count");
  window->tlbQueries->actions().at(0)->trigger();
  // Triggering a button puts the query's name in the title and runs it.
  EXPECT_EQ(window->windowTitle(), "SQL: Pop count");
  ASSERT_TRUE(WaitFor([&] { return !window->isRunning() && window->result()->isOpen(); }));
  EXPECT_EQ(window->result()->value(0, 0).toLongLong(), env.count("select count(*) from pop3"));
  // Leaves the shared list empty for the other tests.
  SavedQueries().Clear();
}

}  // namespace
}  // namespace kvt

namespace kvt {
namespace {

// The status counts the result's rows, not the chunk read so far; the long-text panel never
// shows the text of a result before; an error keeps the database's words apart from Qt's.
TEST_F(SQLWindowTest, StatusCountsRowsAndTheLongTextPanelFollowsTheRun) {
  // Many more rows than a screen asks for, so the view reads only a few chunks of them.
  const long long rows = env.count("SELECT COUNT(*) FROM smtp a, smtp b");
  // With chunks of 10 rows, the view reads only part of the result.
  window->result()->setChunkSize(10);
  ASSERT_GT(rows, 200);
  setSQL("select a.lg_AI, a.lg_Log from smtp a, smtp b;");
  ASSERT_TRUE(execute());
  EXPECT_LT(window->result()->rowCount(), rows);
  const QString all = QLocale().toString(rows);
  // The total is the whole result's count in the locale's number format, which becomes known after
  // the run, hence the wait.
  EXPECT_TRUE(WaitFor([&] { return window->statusText() == "1 of " + all; })) << window->statusText().toStdString();
  ASSERT_TRUE(WaitFor([&] { return !window->mem->toPlainText().isEmpty(); }));

  // A new run: the panel is empty from its start, and stays empty when it is cancelled.
  setSQL("with recursive c(x) as (select 1 union all select x + 1 from c) select count(*), 'x' as lg_Log from c");
  window->btExecuteClick();
  ASSERT_TRUE(window->isRunning());
  // The panel is emptied when the run starts, before any result exists.
  EXPECT_EQ(window->mem->toPlainText(), "");
  window->btCancel->click();
  EXPECT_EQ(window->mem->toPlainText(), "");
  EXPECT_EQ(window->statusText(), "Cancelled.");

  TModalScript script{TModalScript::Accept()};
  setSQL("selec 1");
  EXPECT_FALSE(execute(&script));
  ASSERT_EQ(script.texts.size(), 1);
  // The database's message comes first and Qt's follows in parentheses.
  EXPECT_TRUE(script.texts[0].contains("syntax error (Unable to execute statement)")) << script.texts[0].toStdString();
}

// A column is never narrower than its title, even past the 100 pixels of a result column.
TEST_F(SQLWindowTest, NoColumnTitleIsCut) {
  setSQL("select lg_FromDomain as g_FromDomain_of_the_sender, lg_AI from smtp");
  ASSERT_TRUE(execute());
  QHeaderView* header = window->grd->horizontalHeader();
  // The first column is widened to at least its title's size hint.
  EXPECT_GE(header->sectionSize(0), header->sectionSizeHint(0));
  EXPECT_GT(header->sectionSize(0), 100);
  // A column whose title is short stays within 100 pixels.
  EXPECT_LE(header->sectionSize(1), 100);
}

}  // namespace
}  // namespace kvt
