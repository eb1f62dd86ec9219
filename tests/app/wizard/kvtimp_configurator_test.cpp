/*
 * Drives the kvtimp configuration wizard, Tfrm_KVTIMPConfigurator, much as a user would. Its form
 * controls and its Config text tab are converted into each other by ShowTab, Open and Save move
 * that text to disk, Run writes run.~cfg to the data folder and starts the real importer against a
 * SQLite test database, and Schedule puts one line in a crontab. The fixture gives every test a
 * private user home, a lock folder for the importer's named mutex, and environment variables the
 * importer inherits; static overrides point the wizard at the importer, the crontab program and
 * that lock folder, and the destructor restores them. TModalScript answers modal boxes and records
 * their captions and texts.
 */
#include "app/wizard/kvtimp_configurator.h"

#include <gtest/gtest.h>

#include <Qsci/qsciscintilla.h>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QEventLoop>
#include <QAction>
#include <QFile>
#include <QFileDialog>
#include <QProcess>
#include <QMdiSubWindow>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QtTest/QTest>
#include <filesystem>
#include <utility>
#include <vector>

#include "app/shell/closable_panel.h"
#include "app/shell/localizer.h"
#include "app/shell/main_window.h"
#include "app/shell/window_factory.h"
#include "app/shell/workspace_area.h"
#include "core/log_file.h"
#include "core/named_mutex.h"
#include "tests/app/import/import_test_environment.h"
#include "tests/app/modal_script.h"
#include "tests/app/process_locks.h"
#include "tests/app/wizard/fake_crontab.h"
#include "tests/support/private_user_home.h"

namespace kvt {
namespace {

using testing::TModalScript;

class KVTIMPConfiguratorTest : public ::testing::Test {
 protected:
  // The members, the wizard included, are built before this body runs, so the lock folder and the
  // variables are set after the wizard exists, in time for the importers it starts later.
  KVTIMPConfiguratorTest() {
    // The importer mutex of this test and of the importer it starts, apart from any other run:
    // the importer inherits the stand-in password database with a home of its own.
    std::filesystem::create_directories(user_.LockFolder());
    Tfrm_KVTIMPConfigurator::LockFolderOverride = QString::fromStdString(user_.LockFolder());
    QProcessEnvironment preload;
    user_.Apply(preload);
    // Each variable of the private home is set in this process, so started importers inherit it,
    // and its previous value is kept for the destructor.
    for (const QString& name : preload.keys()) {
      previousEnvironment_.emplace_back(name.toLocal8Bit(), qgetenv(name.toLocal8Bit()));
      qputenv(name.toLocal8Bit(), preload.value(name).toLocal8Bit());
    }
    // A run.~cfg left by an earlier test is removed, so a later existence check sees the file of
    // this test's run.
    QFile::remove(runConfig());
    wizard.show();
  }
  // Resets each static override and restores each variable; one that was empty or unset before is
  // unset, because qgetenv gives an empty value for both.
  ~KVTIMPConfiguratorTest() override {
    Tfrm_KVTIMPConfigurator::ImporterProgramOverride.clear();
    Tfrm_KVTIMPConfigurator::CrontabProgram = "crontab";
    Tfrm_KVTIMPConfigurator::LockFolderOverride.clear();
    for (const auto& [name, value] : previousEnvironment_) {
      if (value.isEmpty())
        qunsetenv(name);
      else
        qputenv(name, value);
    }
  }
  // Looks up a named child of the wizard and records a failure, without ending the test, when it
  // is missing.
  template <typename T>
  T* control(const char* name) {
    T* found = wizard.findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name;
    return found;
  }
  // The file Run writes for kvtimp, in the data folder.
  static QString runConfig() { return QString::fromStdString(DataFolder()) + "run.~cfg"; }
  static QString importer() { return QStringLiteral(KVT_BINARY_DIR "/importer/kvtimp"); }

  testing::TPrivateUserHome user_;
  std::vector<std::pair<QByteArray, QByteArray>> previousEnvironment_;
  // Declared before the wizard, so the data module with the test day exists while the wizard is
  // built and is destroyed after it.
  testing::TImportEnvironment environment;  // SQLite data module with the fixture day
  Tfrm_KVTIMPConfigurator wizard;
};

TEST_F(KVTIMPConfiguratorTest, AFreshWizardWritesTheDefaultText) {
  EXPECT_EQ(wizard.windowTitle(), "KVTIMP config wizard");
  // ShowTab(false) shows the Config tab and fills its text from the controls.
  wizard.ShowTab(false);
  // The DSN is the connection string of the test database; every other line equals the default
  // text of TImporterConfiguration.
  EXPECT_EQ(wizard.ConfigText(),
            "[GENERAL]\r\nDSN=" + environment.connectionString() +
                "\r\nFILENAME=YESTERDAY\r\nLOGBASEDIR=\r\n"
                "IMPORTDETAILS=YES\r\nLOGTYPES=SMTP POP3 AS AV \r\nREADORLIXSETTINGS=NO\r\nUSELOGSPANNAMES=NO\r\n"
                "DELETEOLDERTHANDAYS=7\r\nEMPTYTABLES=NO\r\nSQLSYNTAX=SQLite\r\n\r\n"
                "[STATS]\r\nHOST=127.0.0.1\r\nPORT=25\r\nMAILTO=\r\nMAILFROM=kvtimp@mailserver.internal\r\nLOGTYPES=\r\n\r\n"
                "[SQLBEFOREDELETESMTP]\r\n\r\n[SQLBEFOREDELETEPOP3]\r\n\r\n[SQLBEFOREDELETEAS]\r\n\r\n"
                "[SQLBEFOREDELETEAV]\r\n\r\n");
}

// RegisterWindow lets the menu entry create wizards: two triggers give two separate sub-windows,
// each opened with its first panel expanded. The factory is unregistered at the end, so later
// tests start without it.
TEST_F(KVTIMPConfiguratorTest, TheMainWindowOpensANewWizardEachTime) {
  Tfrm_KVTIMPConfigurator::RegisterWindow();
  Tfrm_Main main(nullptr, false);
  auto* entry = main.findChild<QAction*>("mnuKVTIMPWizard");
  ASSERT_NE(entry, nullptr);
  EXPECT_TRUE(entry->isEnabled());
  entry->trigger();
  entry->trigger();
  int wizards = 0;
  for (QMdiSubWindow* frame : main.workspace()->subWindowList()) {
    auto* opened = qobject_cast<Tfrm_KVTIMPConfigurator*>(frame->widget());
    if (!opened) continue;
    ++wizards;
    EXPECT_TRUE(opened->Panels()[0]->isExpanded());
  }
  EXPECT_EQ(wizards, 2);
  TWindowFactories::instance().unregisterWindow(Tfrm_KVTIMPConfigurator::kClassName);
}

// Cancelling the built-in SQLite dialog keeps the DSN; the advanced dialog's text replaces it, and
// the application's own connection is closed.
TEST_F(KVTIMPConfiguratorTest, TheDataSourceButtonsReplaceTheConnectionString) {
  {
    TModalScript script{[](QWidget* modal) {
      auto* dialog = qobject_cast<QDialog*>(modal);
      ASSERT_NE(dialog, nullptr);
      // The class name includes the namespace.
      EXPECT_EQ(dialog->metaObject()->className(), std::string("kvt::Tfrm_DSNSQLite"));
      dialog->reject();
    }};
    wizard.btBuiltInDSNClick();
    EXPECT_EQ(wizard.Configuration().dsn, environment.connectionString()) << "cancelled";
    EXPECT_EQ(script.unexpected, 0);
  }

  TModalScript advanced{[](QWidget* modal) {
    auto* dialog = qobject_cast<QDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    auto* text = dialog->findChild<QPlainTextEdit*>();
    ASSERT_NE(text, nullptr);
    text->setPlainText("Provider=SQLite;Data Source=/elsewhere/kvt.db");
    dialog->accept();
  }};
  wizard.btConfigureDSNClick();
  EXPECT_EQ(advanced.unexpected, 0);
  EXPECT_EQ(wizard.Configuration().dsn, "Provider=SQLite;Data Source=/elsewhere/kvt.db");
  EXPECT_FALSE(environment.dataModule.cnn.IsOpen()) << "the application's connection is closed first";
}

// Unchecking POP3 drops it from LOGTYPES, Today writes FILENAME=TODAY, and the unchecked deletion
// box writes no line.
TEST_F(KVTIMPConfiguratorTest, TheTabsConvertBothWays) {
  control<QCheckBox>("chkDeleteDaysOlderThan")->setChecked(false);
  control<QCheckBox>("chkPOP3")->setChecked(false);
  control<QRadioButton>("optFileToday")->setChecked(true);
  wizard.ShowTab(false);
  EXPECT_FALSE(wizard.ConfigText().contains("DELETEOLDERTHANDAYS"));
  EXPECT_TRUE(wizard.ConfigText().contains("\r\nFILENAME=TODAY\r\nLOGBASEDIR=\r\nIMPORTDETAILS=YES\r\nLOGTYPES=SMTP AS AV \r\n"));

  QString text = wizard.ConfigText();
  // Lower-case "today" comes back as a file name, the port as 2525, and the blank and ";" lines
  // put into the AS section are dropped when it reaches its editor.
  text.replace("FILENAME=TODAY", "FILENAME=today").replace("PORT=25", "PORT=2525");
  text.replace("[SQLBEFOREDELETEAS]\r\n", "[SQLBEFOREDELETEAS]\r\nDELETE FROM antispam\r\n\r\n; no\r\n");
  wizard.SetConfigText(text);
  wizard.ShowTab(true);
  EXPECT_TRUE(control<QRadioButton>("optFileFilename")->isChecked());
  EXPECT_EQ(control<QLineEdit>("txtFilename")->text(), "today");
  EXPECT_EQ(control<QSpinBox>("txtPort")->value(), 2525);
  EXPECT_FALSE(control<QCheckBox>("chkDeleteDaysOlderThan")->isChecked()) << "no line: left as it was";
  EXPECT_EQ(control<QsciScintilla>("memSQLBeforeDeleteAS")->text(), "DELETE FROM antispam\r\n");

  // Text typed on "Config" is replaced when the tab is entered again.
  wizard.SetConfigText("garbage");
  // Entering Config again rewrites its text from the controls, so what was typed there is lost,
  // while the controls keep what was last read.
  wizard.ShowTab(false);
  EXPECT_TRUE(wizard.ConfigText().startsWith("[GENERAL]\r\n"));
  EXPECT_TRUE(wizard.ConfigText().contains("[SQLBEFOREDELETEAS]\r\nDELETE FROM antispam\r\n\r\n"));
}

// REIMPORT=YES follows EMPTYTABLES; going back to the form tab reads the text again, so the box is
// set although it was cleared in between.
TEST_F(KVTIMPConfiguratorTest, TheReimportBoxWritesAndReadsItsLine) {
  EXPECT_FALSE(control<QCheckBox>("chkReimport")->isChecked());
  control<QCheckBox>("chkReimport")->setChecked(true);
  wizard.ShowTab(false);
  EXPECT_TRUE(wizard.ConfigText().contains("\r\nEMPTYTABLES=NO\r\nREIMPORT=YES\r\n"));
  control<QCheckBox>("chkReimport")->setChecked(false);
  wizard.ShowTab(true);
  EXPECT_TRUE(control<QCheckBox>("chkReimport")->isChecked());
}

// Expanding one of the six panels collapses the others and makes only its caption bold, not its
// controls. ActiveSQLMemo is the editor of the open panel when it holds SQL, else null; Paste puts
// the clipboard there and does nothing with no SQL panel open.
TEST_F(KVTIMPConfiguratorTest, OnePanelIsOpenAtATimeWithABoldCaption) {
  const auto panels = wizard.Panels();
  EXPECT_TRUE(panels[0]->isExpanded());
  EXPECT_EQ(wizard.ActiveSQLMemo(), nullptr);
  panels[3]->setExpanded(true);
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(panels[std::size_t(i)]->isExpanded(), i == 3);
    EXPECT_EQ(panels[std::size_t(i)]->font().bold(), i == 3);
  }
  EXPECT_FALSE(panels[3]->body()->font().bold()) << "the controls keep the regular font";
  EXPECT_EQ(wizard.ActiveSQLMemo(), control<QsciScintilla>("memSQLBeforeDeletePOP3"));
  QApplication::clipboard()->setText("DELETE FROM pop3");
  wizard.popPasteClick();
  EXPECT_EQ(control<QsciScintilla>("memSQLBeforeDeletePOP3")->text(), "DELETE FROM pop3");
  panels[3]->setExpanded(false);
  EXPECT_FALSE(panels[3]->font().bold());
  wizard.popPasteClick();
  EXPECT_EQ(control<QsciScintilla>("memSQLBeforeDeletePOP3")->text(), "DELETE FROM pop3") << "no open SQL panel";
}

// On the form tab Open loads the file into the controls and Save writes them and records the saved
// path, while opening records none. On the Config tab Open shows the file text as it is, and Save
// writes the typed text unchanged.
TEST_F(KVTIMPConfiguratorTest, OpenAndSaveOnBothTabs) {
  testing::TTempDir dir;
  const QString file = QString::fromStdString(dir.write("in.cfg", "[STATS]\r\nHOST=mx.internal\r\n"));
  wizard.OpenFile(file);
  EXPECT_EQ(control<QLineEdit>("txtHost")->text(), "mx.internal");
  EXPECT_TRUE(wizard.SavedConfigFile().isEmpty());

  const QString saved = QString::fromStdString(dir.file("out.cfg"));
  wizard.SaveFile(saved);
  EXPECT_EQ(wizard.SavedConfigFile(), saved);
  EXPECT_NE(testing::ReadFileBytes(saved.toStdString()).find("\r\nHOST=mx.internal\r\n"), std::string::npos);

  wizard.ShowTab(false);
  wizard.OpenFile(file);
  EXPECT_EQ(wizard.ConfigText(), "[STATS]\r\nHOST=mx.internal\r\n");
  wizard.SetConfigText("[STATS]\r\nHOST=typed\r\n");
  wizard.SaveFile(saved);
  EXPECT_EQ(testing::ReadFileBytes(saved.toStdString()), "[STATS]\r\nHOST=typed\r\n");
}

// kvtimp reads its configuration as bytes: a path written in Latin-1 must come back as the same
// bytes, from either tab, or kvtimp no longer finds the log; a UTF-8 file stays UTF-8.
TEST_F(KVTIMPConfiguratorTest, SavingKeepsTheBytesOfTheOpenedFile) {
  // Latin-1 and UTF-8 files, each opened and saved from both tabs, must keep the bytes of their
  // FILENAME line.
  testing::TTempDir dir;
  const struct {
    const char* name;
    std::string line;
  } cases[] = {{"latin1", "FILENAME=/srv/caf\xE9/s20261211.log"}, {"utf8", "FILENAME=/srv/caf\xC3\xA9/s20261211.log"}};
  for (const auto& c : cases)
    for (const bool wizardTab : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (wizardTab ? " wizard" : " config"));
      wizard.ShowTab(wizardTab);
      // in.cfg is written anew for each case, and every save goes over the same out.cfg.
      const QString file = QString::fromStdString(dir.write("in.cfg", "[GENERAL]\r\n" + c.line + "\r\n"));
      wizard.OpenFile(file);
      const QString saved = QString::fromStdString(dir.file("out.cfg"));
      wizard.SaveFile(saved);
      EXPECT_NE(testing::ReadFileBytes(saved.toStdString()).find("\r\n" + c.line + "\r\n"), std::string::npos)
          << testing::ReadFileBytes(saved.toStdString());
    }
}

// Choosing a syntax changes the application's syntax as well and clears the DSN that belonged to
// the old one. Reading a configuration sets only the combo box, and the DSN field hides a password
// that the configuration still keeps.
TEST_F(KVTIMPConfiguratorTest, ChangingTheSqlSyntaxEmptiesTheConnectionString) {
  auto* syntax = control<QComboBox>("cmbSQLSyntax");
  EXPECT_EQ(syntax->currentIndex(), int(ssSQLite));
  EXPECT_EQ(control<QLineEdit>("txtDSN")->text(), environment.connectionString());
  wizard.cmbSQLSyntaxChange(ssMySQL);
  EXPECT_EQ(DM().SQLSyntax(), ssMySQL);
  EXPECT_TRUE(control<QLineEdit>("txtDSN")->text().isEmpty());
  // Reading a syntax does not change the application's.
  wizard.ReadConfiguration(QStringList{"[GENERAL]", "SQLSYNTAX=MSSQLServer", "DSN=Password=secret;Data Source=x"});
  EXPECT_EQ(syntax->currentIndex(), int(ssMSSQLServer));
  EXPECT_EQ(DM().SQLSyntax(), ssMySQL);
  EXPECT_FALSE(control<QLineEdit>("txtDSN")->text().contains("secret")) << "the password is not shown";
  EXPECT_EQ(wizard.Configuration().dsn, "Password=secret;Data Source=x");
}

// Run throws when the importer file does not exist. With the importer found but its named mutex
// held here, a toolbar click shows a message, writes no run.~cfg and starts no process.
TEST_F(KVTIMPConfiguratorTest, RunRefusesWithoutTheImporterOrWhileItRuns) {
  Tfrm_KVTIMPConfigurator::ImporterProgramOverride = "/no/such/folder/kvtimp";
  try {
    wizard.Run();
    FAIL();
  } catch (const std::exception& error) {
    EXPECT_STREQ(error.what(), "Unable to find \"/no/such/folder/kvtimp\" executable.");
  }
  Tfrm_KVTIMPConfigurator::ImporterProgramOverride = importer();
  // Same name and lock folder as the wizard uses, so holding the mutex here makes an importer look
  // running.
  NamedMutex running("Tavelin:KVTIMP", user_.LockFolder());
  ASSERT_TRUE(running.TryLock());
  TModalScript script{TModalScript::Accept()};
  wizard.tlbRunClick();
  EXPECT_EQ(script.texts, QStringList{"\"kvtimp\" is already runnning."});
  EXPECT_FALSE(QFile::exists(runConfig()));
  EXPECT_EQ(wizard.ImporterProcess(), nullptr);
}

// Run writes run.~cfg and starts kvtimp with -c and that path; the output shows the command first,
// the importer's output, then a line with the exit code, and the smtp table gets rows.
TEST_F(KVTIMPConfiguratorTest, RunStartsTheImporterAndShowsItsOutput) {
  Tfrm_KVTIMPConfigurator::ImporterProgramOverride = importer();
  wizard.ReadConfiguration(QStringList{
      "[GENERAL]", "FILENAME=" + QString::fromStdString(environment.logFolder()) + "s20070131.log",
      "LOGTYPES=SMTP", "IMPORTDETAILS=NO"});
  // Unchecked, so run.~cfg holds no DELETEOLDERTHANDAYS line.
  control<QCheckBox>("chkDeleteDaysOlderThan")->setChecked(false);
  ASSERT_EQ(environment.count("smtp"), 0);

  // importerFinished ends the loop; the single-shot timer ends it after two minutes, so an
  // importer that never ends fails the test with exitCode still -2 instead of blocking it.
  QEventLoop loop;
  int exitCode = -2;
  QObject::connect(&wizard, &Tfrm_KVTIMPConfigurator::importerFinished, &loop, [&](int code) {
    exitCode = code;
    loop.quit();
  });
  QTimer::singleShot(120000, &loop, &QEventLoop::quit);
  wizard.Run();
  EXPECT_TRUE(QFile::exists(runConfig()));
  EXPECT_NE(wizard.ImporterProcess(), nullptr);
  loop.exec();
  EXPECT_EQ(exitCode, 0) << wizard.RunOutput().toStdString();
  EXPECT_TRUE(wizard.RunOutput().startsWith("kvtimp -c" + runConfig()));
  EXPECT_TRUE(wizard.RunOutput().contains("Done.")) << wizard.RunOutput().toStdString();
  EXPECT_TRUE(wizard.RunOutput().endsWith("kvtimp ended with exit code 0.\n"));
  EXPECT_GT(environment.count("smtp"), 0);
  // The file on disk holds the single log type read above.
  EXPECT_NE(testing::ReadFileBytes(runConfig().toStdString()).find("\r\nLOGTYPES=SMTP \r\n"), std::string::npos);
}

// SQLite's locks belong to the process: a dialog that opened and closed kvt.db to show its type
// dropped them, and the importer then deleted the WAL KVT still read. After the wizard's Save and
// Open dialogs showed the folder of the open database, KVT still holds every lock, and an import
// of the real kvtimp beside the open connection leaves one database that both see alike.
TEST_F(KVTIMPConfiguratorTest, TheFileDialogsLeaveTheOpenDatabaseItsLocksAndAnImportBesideItStaysWhole) {
  const std::string database = environment.temp.file("kvt.db");
  const QString folder = QString::fromStdString(environment.temp.path().string());
  // The database must be in WAL mode, with its -shm index file, for the lock check to mean
  // anything.
  ASSERT_EQ(environment.dataModule.cnn.Query("PRAGMA journal_mode").rows.at(0).value(0).toString(), "wal");
  environment.count("smtp");  // a read: the connection has its WAL index
  // The locks before any dialog; each dialog must leave exactly this set.
  const std::vector<std::string> locks = testing::DatabaseLocks(database);
  ASSERT_FALSE(testing::LocksHeldOn(database).empty());
  ASSERT_FALSE(testing::LocksHeldOn(database + "-shm").empty());

  // Each dialog is made to show the database's folder and is then cancelled.
  const auto showAndCancel = [&](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr) << modal->metaObject()->className();
    testing::ShowFolderIn(*dialog, folder, QStringLiteral("logs"));
    dialog->reject();
  };
  for (const bool save : {true, false}) {
    SCOPED_TRACE(save ? "Save" : "Open");
    TModalScript script{showAndCancel};
    if (save)
      wizard.tlbSaveClick();
    else
      wizard.tlbOpenClick();
    // Every scripted answer was used and no other modal box appeared.
    EXPECT_EQ(script.remaining(), 0u);
    EXPECT_EQ(script.unexpected, 0);
    EXPECT_EQ(testing::DatabaseLocks(database), locks);
  }

  // Two runs: the second one's WAL and index are new files, which KVT would no longer see.
  Tfrm_KVTIMPConfigurator::ImporterProgramOverride = importer();
  control<QCheckBox>("chkDeleteDaysOlderThan")->setChecked(false);
  // Each run imports one log type from its own log of the test day.
  for (const char* log : {"SMTP s20070131.log", "POP3 p20070131.log"}) {
    const QStringList typeAndFile = QString(log).split(' ');
    wizard.ReadConfiguration(QStringList{
        "[GENERAL]", "FILENAME=" + QString::fromStdString(environment.logFolder()) + typeAndFile[1],
        "LOGTYPES=" + typeAndFile[0], "IMPORTDETAILS=NO"});
    QEventLoop loop;
    int exitCode = -2;
    const QMetaObject::Connection finished =
        QObject::connect(&wizard, &Tfrm_KVTIMPConfigurator::importerFinished, &loop, [&](int code) {
          exitCode = code;
          loop.quit();
        });
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    wizard.Run();
    loop.exec();
    // Disconnected so that a later signal cannot reach this lambda, whose captured loop and
    // exitCode are gone after the iteration.
    QObject::disconnect(finished);
    ASSERT_EQ(exitCode, 0) << wizard.RunOutput().toStdString();
    environment.count("smtp");  // KVT reads between the runs
  }

  // Another program reads the file as it is.
  const auto sqlite3 = [&](const QString& sql) {
    QProcess process;
    process.start("sqlite3", {QString::fromStdString(database), sql});
    EXPECT_TRUE(process.waitForFinished(60000));
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
  };
  const QString rows = QStringLiteral("SELECT (SELECT Count(*) FROM smtp) || ' ' || (SELECT Count(*) FROM pop3)");
  const QString seen = environment.dataModule.cnn.Query(rows).rows.at(0).value(0).toString();
  // Both tables must have rows, one from each run.
  EXPECT_FALSE(seen.startsWith("0 ") || seen.endsWith(" 0")) << seen.toStdString();
  // KVT's connection and sqlite3 must count the same rows, the file must pass its check, and both
  // must hold once KVT's connection is closed.
  EXPECT_EQ(sqlite3(rows), seen);
  EXPECT_EQ(environment.dataModule.cnn.Query("PRAGMA integrity_check").rows.at(0).value(0).toString(), "ok");
  environment.dataModule.cnn.Close();
  EXPECT_EQ(sqlite3("PRAGMA integrity_check"), "ok");
  EXPECT_EQ(sqlite3(rows), seen) << "closing KVT loses no row";
}

// A double click and then a click on Run start one importer only, and no message box appears. Run
// stays disabled while its importer runs and is enabled again after it ends.
TEST_F(KVTIMPConfiguratorTest, ADoubleClickOnRunImportsOnce) {
  Tfrm_KVTIMPConfigurator::ImporterProgramOverride = importer();
  wizard.ReadConfiguration(QStringList{
      "[GENERAL]", "FILENAME=" + QString::fromStdString(environment.logFolder()) + "s20070131.log",
      "LOGTYPES=SMTP", "IMPORTDETAILS=NO"});
  control<QCheckBox>("chkDeleteDaysOlderThan")->setChecked(false);
  auto* run = control<QAction>("tlbRun");
  // The real toolbar button is clicked, so its enabled state decides whether the later clicks
  // count.
  QWidget* button = control<QToolBar>("tlb")->widgetForAction(run);
  ASSERT_NE(button, nullptr);

  QEventLoop loop;
  int finished = 0;
  QObject::connect(&wizard, &Tfrm_KVTIMPConfigurator::importerFinished, &loop, [&] {
    ++finished;
    loop.quit();
  });
  QTimer::singleShot(120000, &loop, &QEventLoop::quit);
  // Processes of earlier tests still waiting for deletion go first, so the count of the
  // application's QProcess children counts only this test's importer.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // importers of tests before
  ASSERT_EQ(QCoreApplication::instance()->findChildren<QProcess*>(Qt::FindDirectChildrenOnly).size(), 0);
  TModalScript script;  // no box is expected: the second click meets a disabled button
  QTest::mouseDClick(button, Qt::LeftButton);
  QTest::mouseClick(button, Qt::LeftButton);
  ASSERT_NE(wizard.ImporterProcess(), nullptr);
  EXPECT_EQ(QCoreApplication::instance()->findChildren<QProcess*>(Qt::FindDirectChildrenOnly).size(), 1);
  EXPECT_FALSE(run->isEnabled()) << "Run waits for its importer";
  EXPECT_EQ(script.texts, QStringList{});

  // Asked for all the same while the importer runs: refused, and the running one goes on.
  script.add(TModalScript::Accept());
  // A direct call does not go through the disabled button, so it meets the running check and its
  // message instead.
  wizard.tlbRunClick();
  EXPECT_EQ(script.texts, QStringList{"\"kvtimp\" is already runnning."});
  EXPECT_EQ(QCoreApplication::instance()->findChildren<QProcess*>(Qt::FindDirectChildrenOnly).size(), 1);
  // The importer may have ended while the box was open; a quit before exec would not end the loop,
  // so it runs only when nothing has finished yet.
  if (finished == 0) loop.exec();  // it may have ended while the message box was open
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(script.unexpected, 0);
  EXPECT_GT(environment.count("smtp"), 0);
  // One "Done." in the output means one import ran.
  EXPECT_EQ(wizard.RunOutput().count("Done."), 1) << wizard.RunOutput().toStdString();
  EXPECT_TRUE(run->isEnabled()) << "Run is offered again once the importer has ended";
}

// Without a saved configuration Schedule only explains why. After Save it asks, and No leaves the
// crontab untouched. Two Yes answers give one line, not two, with the importer override as the
// program and the saved file after -c. A failing crontab is reported with its exit code.
TEST_F(KVTIMPConfiguratorTest, ScheduleAsksAndPutsOneLineInTheCrontab) {
  testing::TFakeCrontab crontab;
  Tfrm_KVTIMPConfigurator::CrontabProgram = crontab.program;
  Tfrm_KVTIMPConfigurator::ImporterProgramOverride = "/opt/kvt/kvtimp";
  {
    TModalScript script{TModalScript::Accept()};
    wizard.tlbScheduleClick();
    EXPECT_EQ(script.texts, QStringList{"You must create and save a import configuration before."});
  }
  testing::TTempDir dir;
  const QString saved = QString::fromStdString(dir.file("night.cfg"));
  wizard.SaveFile(saved);
  {
    TModalScript script{TModalScript::Press(QMessageBox::No)};
    wizard.tlbScheduleClick();
    EXPECT_EQ(script.captions, QStringList{"Scheduled importation"});
    EXPECT_EQ(script.texts,
              QStringList{"KVT will create a \"kvtimp\" scheduled execution every night at 01:00.\n\nContinue?"});
    EXPECT_EQ(crontab.table(), "");
  }
  for (int i = 0; i < 2; ++i) {
    // Yes to the question, then OK on the success box.
    TModalScript script{TModalScript::Press(QMessageBox::Yes), TModalScript::Accept()};
    wizard.tlbScheduleClick();
    ASSERT_EQ(script.texts.size(), 2);
    EXPECT_TRUE(script.texts[1].startsWith("KVT successfully created the scheduled execution."));
    EXPECT_EQ(script.unexpected, 0);
  }
  EXPECT_EQ(crontab.table(), "0 1 * * * '/opt/kvt/kvtimp' '-c" + saved.toStdString() + "' #KVT nightly import of '" +
                                 saved.toStdString() + "'\n");

  crontab.failWith(1);
  TModalScript script{TModalScript::Press(QMessageBox::Yes), TModalScript::Accept()};
  wizard.tlbScheduleClick();
  ASSERT_EQ(script.texts.size(), 2);
  EXPECT_EQ(script.texts[1], "Errors occurred during execution.(Exit code 1)");
}

// The sATCommandOptions string of the language file supplies the time fields. Five cron fields
// start the table line; a value that is not cron fields makes ScheduleImporter throw, and nothing
// of it reaches the table.
TEST_F(KVTIMPConfiguratorTest, TheLanguageFileCanGiveTheCronTimeFields) {
  testing::TFakeCrontab crontab;
  Tfrm_KVTIMPConfigurator::CrontabProgram = crontab.program;
  Tfrm_KVTIMPConfigurator::ImporterProgramOverride = "/k";
  struct TCase {
    const char* fields;
    std::string table;
  };
  const TCase cases[] = {{"30 2 * * 1-5", "30 2 * * 1-5 '/k'"}, {"01:00 /EVERY:M", ""}};
  testing::TTempDir dir;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.fields);
    {
      // The language file is overwritten for each case and loaded before the wizard is built, so
      // the new wizard reads this string.
      QFile file(TLocalizer::languageFileName());
      ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
      file.write(QByteArray(R"(<lang><FORMS><f ID="Tfrm_KVTIMPConfigurator"><STRINGS><s ID="sATCommandOptions" VALUE=")") +
                 c.fields + R"("/></STRINGS></f></FORMS></lang>)");
    }
    ASSERT_EQ(TLocalizer::instance().loadLanguageFile(), "");
    Tfrm_KVTIMPConfigurator localized;
    // ATCommandOptions gives the loaded string as it is, valid or not.
    EXPECT_EQ(localized.ATCommandOptions(), c.fields);
    localized.SaveFile(QString::fromStdString(dir.file("night.cfg")));
    if (c.table.empty()) {
      EXPECT_THROW(localized.ScheduleImporter(), std::exception) << "no cron time fields: nothing is scheduled";
      EXPECT_EQ(crontab.table().find(c.fields), std::string::npos);
    } else {
      localized.ScheduleImporter();
      // rfind at position 0 checks that the table begins with the expected text.
      EXPECT_EQ(crontab.table().rfind(c.table, 0), 0u) << crontab.table();
    }
  }
  // The language file is removed and loaded again, so later tests do not get this string.
  QFile::remove(TLocalizer::languageFileName());
  TLocalizer::instance().loadLanguageFile();
}

}  // namespace
}  // namespace kvt
