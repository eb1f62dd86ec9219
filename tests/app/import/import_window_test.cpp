/*
 * Drives the import window through its real widgets, looked up by object name, and checks what it
 * shows, what it writes to the configuration file and user settings, and which modal boxes it
 * raises. Each test gets a fresh TImportEnvironment from the fixture. Tests that need a prepared
 * configuration write it before constructing Tfrm_Import, since the window reads the depot file
 * while it is built. Modal windows are answered by a TModalScript created before the call that
 * opens them. Asynchronous row counts are awaited with WaitForRefresh before the status panels are
 * read.
 */
#include "app/import/import_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>

#include "app/shell/data_module.h"
#include "app/import/server_name_dialog.h"
#include "app/shell/window_factory.h"
#include "core/kvt_error.h"
#include "tests/app/import/import_test_environment.h"
#include "tests/app/modal_script.h"

namespace kvt {
namespace {

using testing::ReadFileBytes;
using testing::TImportEnvironment;
using testing::TModalScript;
using testing::WaitForRefresh;

// Finds a child widget by object name and type. When none matches, it records a non-fatal test
// failure naming the control and returns nullptr, so callers must not count on a non-null result.
template <typename T>
T* Control(QWidget& window, const char* name) {
  T* found = window.findChild<T*>(name);
  if (!found) ADD_FAILURE() << "no control " << name;
  return found;
}

// Key presses as a user types them (textEdited fires only for those).
void Type(QWidget* widget, const QString& text) {
  // Each character becomes one KeyPress with key code 0 and the character as its text, which a
  // QLineEdit inserts at the cursor; no KeyRelease is sent.
  for (const QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(widget, &press);
  }
}
// Sends a single press with a real key code, for keys such as Delete that carry no text.
void PressKey(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QKeyEvent press(QEvent::KeyPress, key, modifiers);
  QApplication::sendEvent(widget, &press);
}

// Rereads the file from disk on each call, so a check sees what the window has written so far
// rather than its in-memory depot.
QString ConfigText() {
  return QString::fromStdString(ReadFileBytes(TConfigurationDepot::DefaultFileName().toStdString()));
}

// Tests reach the per-test environment through this member to seed the database, write a
// configuration or read its log folder.
class ImportWindowTest : public ::testing::Test {
 protected:
  TImportEnvironment environment;
};

// With no configuration file, the window starts from a single server called main, with detail
// import on, span names off and an empty folder.
TEST_F(ImportWindowTest, AFreshInstallationShowsTheServerMainWithLogDetails) {
  Tfrm_Import window;
  auto* server = Control<QComboBox>(window, "cmbServer");
  ASSERT_EQ(server->count(), 1);
  EXPECT_EQ(server->currentText(), "main");
  EXPECT_TRUE(Control<QCheckBox>(window, "chkImportLogDetails")->isChecked());
  EXPECT_FALSE(Control<QCheckBox>(window, "chkUseSpanLogFilenames")->isChecked());
  EXPECT_EQ(Control<QLineEdit>(window, "txtBaseLogDir")->text(), "");
}

// LastUsedServer is stored as MX2 while the depot holds mx2, so opening on mx2 shows the name is
// matched without regard to case; the added entry's detail flag reads as off, unlike main's.
TEST_F(ImportWindowTest, OpensOnTheLastUsedServer) {
  TConfigurationDepot depot;
  depot.Add("mx2");
  // Item(1) is the entry just added, after main at index 0.
  depot.Item(1).BaseLogDir = "/srv/mx2/";
  depot.Write(TConfigurationDepot::DefaultFileName());
  DM().WriteSetting("LastUsedServer", "MX2");
  Tfrm_Import window;
  EXPECT_EQ(Control<QComboBox>(window, "cmbServer")->currentText(), "mx2");
  EXPECT_EQ(Control<QLineEdit>(window, "txtBaseLogDir")->text(), "/srv/mx2/");
  EXPECT_FALSE(Control<QCheckBox>(window, "chkImportLogDetails")->isChecked());
}

// Types name into the server name dialog after checking the proposal, then presses OK.
TModalScript::TStep AnswerName(const QString& expectedProposal, const QString& name) {
  return [expectedProposal, name](QWidget* modal) {
    auto* dialog = qobject_cast<TServerNameDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    auto* edit = dialog->findChild<QLineEdit*>("txtName");
    EXPECT_EQ(edit->text(), expectedProposal);
    EXPECT_EQ(edit->selectedText(), expectedProposal);
    EXPECT_EQ(edit->maxLength(), 4);
    edit->setText(name);
    dialog->accept();
  };
}

TEST_F(ImportWindowTest, NewServerProposesANameAndRefusesADuplicateWhateverItsCase) {
  Tfrm_Import window;
  {
    TModalScript script{AnswerName("srv1", "srv1")};
    window.btAddServerClick();
    // The script is scoped so its timer stops before the second script starts; zero remaining
    // proves the name dialog was opened and answered.
    EXPECT_EQ(script.remaining(), 0u);
  }
  auto* server = Control<QComboBox>(window, "cmbServer");
  EXPECT_EQ(server->currentText(), "srv1");
  // A server added through the dialog starts with detail import off, unlike the default main.
  EXPECT_FALSE(Control<QCheckBox>(window, "chkImportLogDetails")->isChecked());
  // The file is written at once, with CRLF line ends.
  EXPECT_TRUE(ConfigText().contains("Name=srv1\r\n"));

  // The proposal is now srv2 but SRV1 is typed, which clashes with srv1 despite the case. The
  // window shows an error box (Accept dismisses it) and then opens the name dialog again (Reject
  // cancels it), so no unscripted modal appears.
  TModalScript script{AnswerName("srv2", "SRV1"), TModalScript::Accept(), TModalScript::Reject()};
  window.btAddServerClick();
  EXPECT_EQ(script.remaining(), 0u);
  EXPECT_EQ(script.unexpected, 0);
  EXPECT_EQ(script.texts, QStringList{"A configuration with this name already exists."});
  EXPECT_EQ(script.captions, QStringList{"New configuration"});
  // Only main and srv1 remain: the cancelled second dialog added nothing.
  EXPECT_EQ(window.Depot().Count(), 2);
  EXPECT_EQ(server->count(), 2);
}

// With only main left, dropping shows an error box, which Accept dismisses, and the depot keeps
// its one entry.
TEST_F(ImportWindowTest, DroppingTheLastServerFails) {
  Tfrm_Import window;
  TModalScript script{TModalScript::Accept()};
  window.btDropServerClick();
  EXPECT_EQ(script.texts, QStringList{"At least one configuration must exists."});
  EXPECT_EQ(window.Depot().Count(), 1);
}

// Dropping the current server mx2 falls back to the first entry and rewrites the file without it.
// No TModalScript is made here, so the drop must raise no modal box.
TEST_F(ImportWindowTest, DroppingAServerSelectsTheFirstAndWritesTheFile) {
  TConfigurationDepot depot;
  depot.Add("mx2");
  depot.Write(TConfigurationDepot::DefaultFileName());
  DM().WriteSetting("LastUsedServer", "mx2");
  Tfrm_Import window;
  window.btDropServerClick();
  EXPECT_EQ(Control<QComboBox>(window, "cmbServer")->currentText(), "main");
  EXPECT_FALSE(ConfigText().contains("mx2"));
}

// Each edit is saved as it happens: the depot item already ends in a separator after typing
// /data/logs, and clicking the span checkbox writes all three fields to the file as True/False
// words.
TEST_F(ImportWindowTest, EditsAreWrittenAtOnceWithATrailingSeparator) {
  Tfrm_Import window;
  auto* folder = Control<QLineEdit>(window, "txtBaseLogDir");
  // clear() does not emit textEdited, so only the typed keys reach the window's handler.
  folder->clear();
  Type(folder, "/data/logs");
  EXPECT_EQ(window.Depot().Item(0).BaseLogDir, "/data/logs/");
  Control<QCheckBox>(window, "chkUseSpanLogFilenames")->click();
  EXPECT_TRUE(
      ConfigText().contains("BaseLogDir=/data/logs/\r\nImportLogDetails=True\r\nUseSpanLogFilenames=True"));

  // Emptied by the user, the folder becomes a lone separator.
  folder->selectAll();
  // Delete on a full selection is a user edit, so the handler runs on an empty text and stores the
  // separator alone.
  PressKey(folder, Qt::Key_Delete);
  EXPECT_EQ(window.Depot().Item(0).BaseLogDir, "/");
}

// Selecting mx2 shows its settings but must not rewrite the configuration file; only the
// LastUsedServer user setting changes.
TEST_F(ImportWindowTest, ShowingAConfigurationChangesNothingInTheFile) {
  TConfigurationDepot depot;
  depot.Add("mx2");
  depot.Write(TConfigurationDepot::DefaultFileName());
  const QString before = ConfigText();
  Tfrm_Import window;
  Control<QComboBox>(window, "cmbServer")->setCurrentIndex(1);
  EXPECT_FALSE(Control<QCheckBox>(window, "chkImportLogDetails")->isChecked());
  EXPECT_EQ(ConfigText(), before);
  EXPECT_EQ(DM().ReadSetting("LastUsedServer"), "mx2");
}

// A configuration entry with a Password line makes the constructor throw a TError quoting that
// line, so no window is built.
TEST_F(ImportWindowTest, AnUnsupportedConfigurationStopsTheWindow) {
  QFile file(TConfigurationDepot::DefaultFileName());
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("[Configuration]\r\nName=a\r\nPassword=x\r\n");
  file.close();
  try {
    Tfrm_Import window;
    // Reached only if construction did not throw.
    ADD_FAILURE() << "the window opened";
  } catch (const TError& error) {
    EXPECT_STREQ(error.what(), "Unsupported configuration: Password=x");
  }
}

// The fourth syntax entry, SQLite, is current and the data source shows the environment's
// connection string. Switching to MySQL stores the syntax in the data module and in the user
// settings, empties the data source and closes the connection.
TEST_F(ImportWindowTest, TheSyntaxBoxListsSQLiteAndAChangeClearsTheDataSource) {
  Tfrm_Import window;
  auto* syntax = Control<QComboBox>(window, "cmbSQLSyntax");
  ASSERT_EQ(syntax->count(), 4);
  EXPECT_EQ(syntax->itemText(3), "SQLite");
  EXPECT_EQ(syntax->currentIndex(), int(ssSQLite));
  EXPECT_EQ(window.DSNText(), environment.connectionString());

  window.cmbSQLSyntaxChange(ssMySQL);
  EXPECT_EQ(DM().SQLSyntax(), ssMySQL);
  EXPECT_EQ(window.DSNText(), "");
  EXPECT_EQ(Control<QLineEdit>(window, "txtDSN")->text(), "");
  EXPECT_FALSE(DM().cnn.IsOpen());
  WaitForRefresh(window);
  // Counts requested on the old connection must be discarded, leaving a dash.
  EXPECT_EQ(Control<QLabel>(window, "pnlStatus0")->text(), " SMTP rows: -")
      << "the counts asked for on the old connection are not shown";
  EXPECT_EQ(OpenUserSettings()->value("SQLsyntax").toInt(), int(ssMySQL));
}

// setDSNText keeps the full string for DSNText, but the visible field hides the PWD value; setting
// it also closes the open connection.
TEST_F(ImportWindowTest, TheDataSourceFieldMasksThePassword) {
  Tfrm_Import window;
  const QString mysql =
      "Provider=MSDASQL.1;Persist Security Info=False;Extended Properties=\"Driver={MySQL ODBC 3.51 "
      "Driver};Server=db;Port=3306;Database=logs;UID=kvt;PWD=s3cret;Option=2051\"";
  window.setDSNText(mysql);
  EXPECT_EQ(window.DSNText(), mysql);
  EXPECT_FALSE(Control<QLineEdit>(window, "txtDSN")->text().contains("s3cret"));
  EXPECT_FALSE(DM().cnn.IsOpen()) << "a new data source closes the old connection";
}

// One POP3 row is seeded before the window opens. The counts arrive asynchronously, hence
// WaitForRefresh before panels 0, 1 and 3 are read.
TEST_F(ImportWindowTest, StatusPanelsShowTheRowCounts) {
  environment.dataModule.cnn.Execute("INSERT INTO pop3 (pop_Server) VALUES ('x')");
  Tfrm_Import window;
  WaitForRefresh(window);
  EXPECT_EQ(Control<QLabel>(window, "pnlStatus0")->text(), " SMTP rows: 0");
  EXPECT_EQ(Control<QLabel>(window, "pnlStatus1")->text(), " POP3 rows: 1");
  EXPECT_EQ(Control<QLabel>(window, "pnlStatus3")->text(), " AV rows: 0");
}

// Dropping the antispam table makes reading the calendar fail. The window still opens on the
// calendar page, shows the error naming the table in pnlError, and the AS panel shows zero.
TEST_F(ImportWindowTest, ACalendarThatCannotBeReadShowsTheErrorInItsPanel) {
  environment.dataModule.cnn.Execute("DROP TABLE antispam");
  environment.writeConfiguration();
  Tfrm_Import window;
  WaitForRefresh(window);
  ASSERT_EQ(Control<QTabWidget>(window, "pgcImport")->currentIndex(), Tfrm_Import::kCalendarPage);
  auto* error = Control<QLabel>(window, "pnlError");
  EXPECT_FALSE(error->isHidden());
  EXPECT_TRUE(error->text().contains("antispam")) << error->text().toStdString();
  EXPECT_EQ(Control<QLabel>(window, "pnlStatus2")->text(), " AS rows: 0");
}

// Seeds an imported SMTP day for server main on 31 January 2007 and a POP3 row for server other on
// the 30th, then removes the POP3 log file of the 31st from the log folder. Showing 2007 in the
// planner then loads the day lists.
TEST_F(ImportWindowTest, ThePopupOffersWhatTheDayHas) {
  environment.writeConfiguration();
  environment.dataModule.cnn.Execute("INSERT INTO smtp (lg_Server, lg_Date) VALUES ('main', '2007-01-31')");
  environment.dataModule.cnn.Execute(
      "INSERT INTO pop3 (pop_Server, pop_Date) VALUES ('other', '2007-01-30')");
  std::filesystem::remove(environment.logFolder() + "p20070131.log");
  Tfrm_Import window;
  auto* planner = window.findChild<QWidget*>("plnr");
  planner->setProperty("year", 2007);
  WaitForRefresh(window);

  const TDay day = EncodeDate(2007, 1, 31);
  EXPECT_TRUE(window.ImportedDays()[ltSMTP].Contains(day));
  // The POP3 row belongs to server other, so 30 January is not imported for the shown server.
  EXPECT_FALSE(window.ImportedDays()[ltPOP3].Contains(day - 1)) << "another server's day";
  EXPECT_TRUE(window.PresentDays()[ltAntiVirus].Contains(day));

  // On the 31st, delete, import-all, SMTP and antivirus imports are enabled, while POP3 import is
  // off because its file was removed.
  window.plnrPopup(QDate(2007, 1, 31));
  EXPECT_TRUE(Control<QAction>(window, "popDeleteDay")->isEnabled());
  EXPECT_TRUE(Control<QAction>(window, "popImportAll")->isEnabled());
  EXPECT_TRUE(Control<QAction>(window, "popImportSMTP")->isEnabled());
  EXPECT_FALSE(Control<QAction>(window, "popImportPOP3")->isEnabled());
  EXPECT_TRUE(Control<QAction>(window, "popImportAntivirus")->isEnabled());

  // On the 30th nothing of the shown server is imported, so the day actions are off while
  // delete-all and opening SMTP stay enabled.
  window.plnrPopup(QDate(2007, 1, 30));
  EXPECT_FALSE(Control<QAction>(window, "popDeleteDay")->isEnabled());
  EXPECT_FALSE(Control<QAction>(window, "popImportAll")->isEnabled());
  EXPECT_FALSE(Control<QAction>(window, "popImportSMTP")->isEnabled());
  EXPECT_TRUE(Control<QAction>(window, "popDeleteAll")->isEnabled());
  EXPECT_TRUE(Control<QAction>(window, "popOpenSMTP")->isEnabled());
}

// Registration makes the window available by class name as a single-instance MDI child. Writing
// the configuration then updates the factories' log folder. Both are reset at the end because the
// factory registry is a shared instance that outlives the test.
TEST_F(ImportWindowTest, TheMainWindowFactoryOpensOneImportWindow) {
  Tfrm_Import::RegisterWindow();
  const TWindowClass* windowClass = TWindowFactories::instance().find("Tfrm_Import");
  ASSERT_NE(windowClass, nullptr);
  EXPECT_TRUE(windowClass->singleInstance);
  EXPECT_TRUE(windowClass->mdiChild);
  std::unique_ptr<QWidget> window(windowClass->create());
  EXPECT_NE(qobject_cast<Tfrm_Import*>(window.get()), nullptr);
  environment.writeConfiguration();
  EXPECT_EQ(TWindowFactories::instance().logFolder().toStdString(), environment.logFolder());
  TWindowFactories::instance().unregisterWindow("Tfrm_Import");
  TWindowFactories::instance().setLogFolder({});
}

}  // namespace
}  // namespace kvt
