/*
 * Checks the main window's toolbar, menus and child-window handling against window classes
 * registered for each test, and runs the built program as a separate process. TDummyWindows puts
 * creators into the shared TWindowFactories registry and takes them out again when the fixture
 * ends. Each fixture test clears user settings, starts a TDM, builds a Tfrm_Main, and then clicks
 * buttons or triggers actions found by object name. The process tests start the binary with
 * private settings, data and lock folders. They judge it by its exit status, its standard output
 * and the folders it created.
 */
#include "app/shell/main_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>
#include <QToolButton>
#include <filesystem>

#include "app/shell/data_module.h"
#include "app/shell/window_factory.h"
#include "app/shell/workspace_area.h"
#include "core/kvt_error.h"
#include "core/named_mutex.h"
#include "tests/support/private_user_home.h"
#include "tests/support/temp_dir.h"

namespace kvt {
namespace {

// Object names of the toolbar buttons; the test of unregistered commands expects every one of them
// to be disabled while no window class is registered.
const char* const kButtons[] = {"tlbImport",         "tlbIPStatistics", "tlbDomainStatistics",
                                "tlbUserStatistics", "tlbGlobal",       "tlbSMTPMailSearch",
                                "tlbPOP3MailSearch", "tlbDuration",     "tlbCustomSearch"};

// Registers window classes for one test and counts the windows created.
class TDummyWindows {
 public:
  // Registrations live in a shared registry, so they are removed here; otherwise a class added by
  // one test would still enable buttons in the next.
  ~TDummyWindows() {
    for (const QString& name : names_) TWindowFactories::instance().unregisterWindow(name);
  }

  // The creator counts each call in created, so tests can tell a reused window from a new one;
  // pressesButton false registers a class whose toolbar button stays unpressed.
  void add(const QString& className, bool pressesButton = true) {
    TWindowClass windowClass;
    windowClass.className = className;
    windowClass.pressesButton = pressesButton;
    // The lambda captures this, so these creators can only be used while this object exists; the
    // destructor unregisters them before it goes away.
    windowClass.create = [this, className] {
      ++created[className];
      auto* window = new QWidget;
      window->setWindowTitle(className);
      return window;
    };
    TWindowFactories::instance().registerWindow(windowClass);
    names_.append(className);
  }
  // The creator throws a TError instead of returning a widget; the failed-creation test expects
  // the main window to show this exact message in a box.
  void addFailing(const QString& className) {
    TWindowFactories::instance().registerWindow(
        {className, []() -> QWidget* { throw TError("The window cannot be created."); }});
    names_.append(className);
  }

  std::map<QString, int> created;

 private:
  QStringList names_;
};

class MainWindowTest : public ::testing::Test {
 protected:
  // Settings persist between tests; clearing them keeps a connection string or option stored by an
  // earlier test from changing what the window does at start.
  void SetUp() override { OpenUserSettings()->clear(); }

  // The data module as the program starts it; with storedConnection a connection string is
  // stored as after any earlier run (so no import window opens by itself).
  void startDataModule(bool storedConnection = true) {
    // With a stored DSN the window does not open the import window on its own; without one it
    // behaves like a first start.
    if (storedConnection) OpenUserSettings()->setValue("DSN", TDM::DefaultConnectionString());
    dataModule = std::make_unique<TDM>();
    dataModule->DataModuleCreate();
  }

  QToolButton* button(Tfrm_Main& window, const char* name) {
    auto* found = window.findChild<QToolButton*>(name);
    // A missing button is reported as a failure that names it, but nullptr is still returned.
    EXPECT_NE(found, nullptr) << name;
    return found;
  }
  QAction* action(Tfrm_Main& window, const char* name) { return window.findChild<QAction*>(name); }
  // Returns the content widget of the active MDI frame, or nullptr when no frame is active, so it
  // can be compared with openedWindow().
  static QWidget* activeWindow(Tfrm_Main& window) {
    QMdiSubWindow* active = window.workspace()->activeSubWindow();
    return active ? active->widget() : nullptr;
  }
  // Closed MDI frames are removed through deferred deletion, which needs an event loop; sending
  // the DeferredDelete events by hand lets the window react to the destroyed widget before the
  // checks run.
  static void flushDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }

  std::unique_ptr<TDM> dataModule;
  TDummyWindows windows;
};

// With no DSN stored, the window opens the import window itself at show() and presses its button;
// the tuning entry stays hidden.
TEST_F(MainWindowTest, FirstStartShowsTheTitleAndOpensTheImportWindow) {
  startDataModule(false);  // no settings stored: the embedded default database
  windows.add("Tfrm_Import");
  Tfrm_Main window(nullptr, false);
  window.show();
  EXPECT_EQ(window.windowTitle(), "Orlix Log Analyzer");
  ASSERT_NE(window.openedWindow("Tfrm_Import"), nullptr);
  EXPECT_TRUE(button(window, "tlbImport")->isChecked());
  EXPECT_FALSE(action(window, "mnuTuning")->isVisible());
}

TEST_F(MainWindowTest, AStoredConnectionOpensNoImportWindow) {
  startDataModule();
  windows.add("Tfrm_Import");
  Tfrm_Main window(nullptr, false);
  window.show();
  EXPECT_EQ(window.openedWindow("Tfrm_Import"), nullptr);
}

// A second click on a pressed button only activates its existing frame: the creator runs once, two
// frames exist, and both buttons stay pressed.
TEST_F(MainWindowTest, APressedButtonBringsItsWindowForwardWithoutASecondOne) {
  startDataModule();
  windows.add("Tfrm_Globale");
  windows.add("Tfrm_SMTPSearch");
  Tfrm_Main window(nullptr, false);
  window.show();

  button(window, "tlbGlobal")->click();
  QWidget* global = window.openedWindow("Tfrm_Globale");
  ASSERT_NE(global, nullptr);
  button(window, "tlbSMTPMailSearch")->click();
  EXPECT_EQ(activeWindow(window), window.openedWindow("Tfrm_SMTPSearch"));

  button(window, "tlbGlobal")->click();
  EXPECT_EQ(windows.created["Tfrm_Globale"], 1);
  EXPECT_EQ(window.workspace()->subWindowList().size(), 2);
  EXPECT_EQ(activeWindow(window), global);
  EXPECT_TRUE(button(window, "tlbGlobal")->isChecked()) << "a click on a pressed button keeps it pressed";
  EXPECT_TRUE(button(window, "tlbSMTPMailSearch")->isChecked());
}

// Covers both ways a window can close: the frame's close box and the widget closing itself. Each
// releases the button and removes the frame, and a later click runs the creator again.
TEST_F(MainWindowTest, ClosingAWindowReleasesItsButton) {
  startDataModule();
  windows.add("Tfrm_Globale");
  windows.add("Tfrm_Duration");
  Tfrm_Main window(nullptr, false);
  window.show();

  button(window, "tlbGlobal")->click();
  window.workspace()->activeSubWindow()->close();  // the frame's close box
  flushDeletes();
  EXPECT_FALSE(button(window, "tlbGlobal")->isChecked());
  EXPECT_EQ(window.openedWindow("Tfrm_Globale"), nullptr);

  button(window, "tlbDuration")->click();
  window.openedWindow("Tfrm_Duration")->close();  // the window closes itself
  flushDeletes();
  EXPECT_FALSE(button(window, "tlbDuration")->isChecked());
  EXPECT_TRUE(window.workspace()->subWindowList().isEmpty()) << "no empty frame stays behind";

  button(window, "tlbGlobal")->click();
  EXPECT_EQ(windows.created["Tfrm_Globale"], 2) << "a closed window is created anew";
}

// A button is enabled only while its window class is registered, and registering after the window
// exists enables it at once; opening a log as text needs no registered class.
TEST_F(MainWindowTest, CommandsOfUnregisteredWindowsAreDisabled) {
  startDataModule();
  Tfrm_Main window(nullptr, false);
  for (const char* name : kButtons) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(button(window, name)->isEnabled());
  }
  EXPECT_FALSE(action(window, "mnuImportLogs")->isEnabled());
  EXPECT_FALSE(action(window, "mnuKVTIMPWizard")->isEnabled());
  EXPECT_TRUE(action(window, "mnuOpenLogAsTextFile")->isEnabled());

  windows.add("Tfrm_Duration");  // a window module registering later
  EXPECT_TRUE(button(window, "tlbDuration")->isEnabled());
  EXPECT_FALSE(button(window, "tlbGlobal")->isEnabled());
}

// A class registered with pressesButton false opens without pressing its button, and opening a
// window from the menu never presses the toolbar button.
TEST_F(MainWindowTest, WhichEntriesPressTheirButton) {
  startDataModule();
  windows.add("Tfrm_SQL", false);
  windows.add("Tfrm_Import");
  Tfrm_Main window(nullptr, false);
  window.show();

  button(window, "tlbCustomSearch")->click();
  EXPECT_NE(window.openedWindow("Tfrm_SQL"), nullptr);
  EXPECT_FALSE(button(window, "tlbCustomSearch")->isChecked())
      << "the query console's button is never pressed";

  action(window, "mnuImportLogs")->trigger();
  EXPECT_NE(window.openedWindow("Tfrm_Import"), nullptr);
  EXPECT_FALSE(button(window, "tlbImport")->isChecked()) << "the menu entry does not press the button";
}

// The failure shows a modal box, so click() does not return until the box closes. The zero-delay
// timer fires inside the box's event loop, records its text and closes it. Afterwards the button
// must be released, updates enabled again and no override cursor left.
TEST_F(MainWindowTest, AFailedCreationIsShownAndLeavesTheWindowUsable) {
  startDataModule();
  windows.addFailing("Tfrm_Globale");
  Tfrm_Main window(nullptr, false);
  window.show();
  QString shown;
  QTimer::singleShot(0, [&shown] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      shown = box->text();
      box->close();
    }
  });
  button(window, "tlbGlobal")->click();
  EXPECT_EQ(shown, "The window cannot be created.");
  EXPECT_FALSE(button(window, "tlbGlobal")->isChecked());
  EXPECT_TRUE(window.updatesEnabled());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// Holding the instance mutex in the test makes the started program a second instance. It must exit
// normally with code 0, print nothing, and never create its data folder.
TEST(KvtProgramTest, ASecondInstanceEndsAtOnceAndSilently) {
  const QString program = QStringLiteral(KVT_BINARY_DIR "/app/KVT");
  ASSERT_TRUE(std::filesystem::exists(program.toStdString())) << "build the KVT target first";
  testing::TTempDir home;
  const testing::TPrivateUserHome user;
  std::filesystem::create_directories(user.LockFolder());
  NamedMutex firstInstance("Tavelin:KVT", user.LockFolder());
  ASSERT_TRUE(firstInstance.TryLock());

  QProcess second;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("QT_QPA_PLATFORM", "offscreen");
  user.Apply(environment);
  environment.insert("XDG_CONFIG_HOME", QString::fromStdString(home.file("config")));
  environment.insert("KVT_HOME", QString::fromStdString(home.file("data")));
  second.setProcessEnvironment(environment);
  second.start(program, {});
  ASSERT_TRUE(second.waitForFinished(30000)) << "the second instance kept running";
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_EQ(second.readAllStandardOutput(), "");
  EXPECT_FALSE(std::filesystem::exists(home.file("data"))) << "it ended before touching the data folder";
}

// KVT as a process, with its runtime, settings and data folders in home and its instance lock
// in user's home.
const QString kKvtProgram = QStringLiteral(KVT_BINARY_DIR "/app/KVT");

// The runtime folder is created before it is handed to the program. user.Apply runs last, so any
// variable it sets replaces the values inserted above.
QProcessEnvironment KvtEnvironment(const testing::TTempDir& home, const testing::TPrivateUserHome& user) {
  const std::string runtime = home.file("runtime");
  std::filesystem::create_directories(runtime);
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("QT_QPA_PLATFORM", "offscreen");
  environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime));
  environment.insert("XDG_CONFIG_HOME", QString::fromStdString(home.file("config")));
  environment.insert("KVT_HOME", QString::fromStdString(home.file("data")));
  user.Apply(environment);
  return environment;
}

// A language file nested too deep is refused at start-up with a box naming it; the program then
// runs and quits normally (its tree was once freed by recursion, past the end of the stack).
// Every thread's stack of a running process, when gdb is there to read them.
std::string ThreadStacks(qint64 pid) {
  // Attaches gdb in batch mode to print every thread's backtrace. If gdb hangs for 60 seconds it
  // is killed, and whatever it printed on either stream is kept. Empty output means gdb produced
  // nothing, and a placeholder is returned so the failure message still reads.
  QProcess gdb;
  gdb.start("gdb", {"-p", QString::number(pid), "-batch", "-ex", "thread apply all bt"});
  if (!gdb.waitForFinished(60000)) {
    gdb.kill();
    gdb.waitForFinished(5000);
  }
  const QByteArray stacks = gdb.readAllStandardOutput() + gdb.readAllStandardError();
  return stacks.isEmpty() ? "(gdb did not run)" : stacks.toStdString();
}

// The fixture file is copied to the language file's path inside the private data folder. The
// program must name that file in its first "BOX: " line, then reach QUIT and exit normally with
// code 0.
TEST(KvtProgramTest, ALanguageFileNestedTooDeepIsNamedAndTheProgramQuitsNormally) {
  ASSERT_TRUE(std::filesystem::exists(kKvtProgram.toStdString())) << "build the KVT target first";
  testing::TTempDir home;
  const std::string languageFile = home.file("data/config.lng");
  std::filesystem::create_directories(home.file("data"));
  std::filesystem::copy_file(KVT_FIXTURES_DIR "/fuzz/language_file/nested-800-kb.lng", languageFile);

  QProcess kvt;
  const testing::TPrivateUserHome user;
  QProcessEnvironment environment = KvtEnvironment(home, user);
  // The preloaded library goes ahead of any LD_PRELOAD entries already set. The checks below
  // expect "BOX: " and QUIT lines on standard output.
  environment.insert("LD_PRELOAD", KVT_AUTO_USER_LIBRARY ":" + environment.value("LD_PRELOAD"));
  kvt.setProcessEnvironment(environment);
  kvt.start(kKvtProgram, {});
  // The output and thread stacks are collected before kill(), because they can no longer be read
  // once the process is gone.
  if (!kvt.waitForFinished(60000)) {
    // What it had done so far (a box answered? the quit begun?) and where each of its threads
    // stands tell where it stopped.
    const QByteArray soFar = kvt.readAllStandardOutput() + kvt.readAllStandardError();
    const std::string threads = ThreadStacks(kvt.processId());
    kvt.kill();
    kvt.waitForFinished(5000);
    FAIL() << "KVT kept running; its output so far:\n" << soFar.toStdString() << "\nIts threads:\n" << threads;
  }
  const QString output = QString::fromUtf8(kvt.readAllStandardOutput());
  EXPECT_EQ(kvt.exitStatus(), QProcess::NormalExit) << output.toStdString();
  EXPECT_EQ(kvt.exitCode(), 0) << output.toStdString();
  // Only lines that begin with "BOX: " are kept, so other output cannot be taken for a box.
  const QStringList boxes = output.split('\n').filter(QRegularExpression("^BOX: "));
  ASSERT_FALSE(boxes.isEmpty()) << output.toStdString();
  EXPECT_TRUE(boxes.front().startsWith("BOX: The language file \"" + QString::fromStdString(languageFile) +
                                       "\" cannot be used: Elements are nested deeper than"))
      << output.toStdString();
  EXPECT_TRUE(output.contains("\nQUIT\n")) << "the main window opened after the box: " << output.toStdString();
}

}  // namespace
}  // namespace kvt
