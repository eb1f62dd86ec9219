/*
 * Builds the main window and opens every other window from it. The menus and the three-row toolbar
 * record, in commandClasses_, the window class name each command opens. openWindow looks that name
 * up in TWindowFactories and either creates the window as an MDI child or a top-level window, or
 * brings forward the single open instance remembered in openWindows_. updateCommands enables only
 * the commands whose class has a factory, and runs again whenever the registry changes. The status
 * bar label follows the data module's connection, Ctrl+F9 reloads the language file, and the
 * window's geometry is restored at construction and saved on close once no child window is left.
 */
#include "app/shell/main_window.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileInfo>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

#include "app/shell/about_dialog.h"
#include "app/shell/data_module.h"
#include "app/shell/error_box.h"
#include "app/shell/file_dialogs.h"
#include "app/shell/help_system.h"
#include "app/shell/localizer.h"
#include "app/shell/options_dialog.h"
#include "app/shell/splash_window.h"
#include "app/shell/summary_rebuild_dialog.h"
#include "app/shell/toolbar_icons.h"
#include "app/shell/window_factory.h"
#include "app/shell/workspace_area.h"
#include "db/connection_string.h"

namespace kvt {

namespace {

const char* const kTitle = "Orlix Log Analyzer";
// Holds the bytes from saveGeometry; showWithPlacement treats a missing key as the first run.
const char* const kPlacementKey = "Placement/Tfrm_Main";
const char* const kImportClass = "Tfrm_Import";
const char* const kWorkspaceHint =
    "Import the mail server's logs, then open a report or a search from the toolbar.";

// The style sheet is scoped by the panel's object name, so it styles only the toolbar buttons; the
// checked look marks a button whose window is open.
const char* const kToolbarStyle = R"(
#pnlToolbar { background: palette(base); }
#pnlToolbar QToolButton {
  border: 1px solid transparent; border-radius: 6px; padding: 3px 2px 2px 2px;
}
#pnlToolbar QToolButton:hover { background: #eaf2fc; border-color: #c9dcf3; }
#pnlToolbar QToolButton:pressed { background: #d3e4fa; }
#pnlToolbar QToolButton:checked { background: #d9e8fb; border-color: #8db4e8; }
#pnlToolbar QToolButton:disabled { color: #a3aab5; }
)";

// Gives the display name of each syntax; a value outside the four cases falls through to an empty
// string.
QString SyntaxName(TSQLSyntax syntax) {
  switch (syntax) {
    case ssMySQL:
      return "MySQL";
    case ssMSAccess:
      return "MS Access";
    case ssMSSQLServer:
      return "MS SQL Server";
    case ssSQLite:
      return "SQLite";
  }
  return {};
}

// "SQLite · kvt.db", "MySQL · maillogs": what the status bar says about the connection.
QString DatabaseDescription(const QString& dsn, TSQLSyntax syntax) {
  // A SQLite provider shows only the file name of its Data Source, e.g. "Provider=SQLite;Data
  // Source=C:/data/kvt.db" gives "SQLite · kvt.db". Any other provider is searched in its Extended
  // Properties, or in the whole DSN when there are none; the first non-empty key in the list wins.
  // QFileInfo strips any path from a file-based database, while a plain name such as
  // "Database=maillogs" stays "maillogs". When no key matches, only the syntax name is shown.
  const QString provider = ConnectionStringValue(dsn, "Provider");
  if (provider.startsWith("SQLite", Qt::CaseInsensitive))
    return QStringLiteral("SQLite \u00b7 ") + QFileInfo(ConnectionStringValue(dsn, "Data Source")).fileName();
  QString inner = ConnectionStringValue(dsn, "Extended Properties");
  if (inner.isEmpty()) inner = dsn;
  for (const char* key : {"DSN", "Database", "Initial Catalog", "Data Source", "Server"}) {
    const QString value = ConnectionStringValue(inner, key);
    if (!value.isEmpty())
      return SyntaxName(syntax) + QStringLiteral(" \u00b7 ") + QFileInfo(value).fileName();
  }
  return SyntaxName(syntax);
}

// Returns the MDI frame that wraps a child window, or null for a top-level window whose parent is
// not a QMdiSubWindow.
QMdiSubWindow* SubWindowOf(QWidget* window) { return qobject_cast<QMdiSubWindow*>(window->parentWidget()); }

}  // namespace

// LocalizeForm must run after every named control and menu item exists, because it finds them by
// object name. The workspace hint is not a control, so it is looked up in STRINGS separately
// afterwards. The placement is restored last.
Tfrm_Main::Tfrm_Main(QWidget* parent, bool showSplash) : QMainWindow(parent), showSplash_(showSplash) {
  setObjectName("frm_Main");
  setWindowTitle(kTitle);
  setWindowIcon(ApplicationIcon());
  help::SetHelpContext(this, kHelpContext);

  mdi = new TWorkspaceArea(this);
  mdi->setObjectName("mdi");
  setCentralWidget(mdi);

  createMenus();
  createToolbar();

  lbConnection = new QLabel(this);
  lbConnection->setObjectName("lbConnection");
  lbConnection->setContentsMargins(6, 0, 6, 0);
  statusBar()->addPermanentWidget(lbConnection);
  statusBar()->setSizeGripEnabled(true);
  // The signal is connected only when the data module exists; updateConnectionStatus handles a
  // missing module itself.
  if (TDM::Exists()) connect(&DM(), &TDM::connectionChanged, this, &Tfrm_Main::updateConnectionStatus);
  updateConnectionStatus();

  auto* reload = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F9), this);
  connect(reload, &QShortcut::activated, this, &Tfrm_Main::reloadLanguageFile);
  // Commands for classes registered later become enabled when the registry announces the change.
  connect(&TWindowFactories::instance(), &TWindowFactories::changed, this, &Tfrm_Main::updateCommands);
  updateCommands();

  LocalizeForm(this);
  mdi->setHint(LocalizedString(this, "sWorkspaceHint", kWorkspaceHint));
  restorePlacement();
}

Tfrm_Main::~Tfrm_Main() = default;

void Tfrm_Main::createMenus() {
  QMenu* mnuFile = menuBar()->addMenu("&File");
  mnuFile->setObjectName("mnuFile");
  mnuOpenLogAsTextFile =
      mnuFile->addAction(style()->standardIcon(QStyle::SP_DialogOpenButton), "Open log as text file");
  mnuOpenLogAsTextFile->setObjectName("mnuOpenLogAsTextFile");
  connect(mnuOpenLogAsTextFile, &QAction::triggered, this, &Tfrm_Main::mnuOpenLogAsTextFileClick);

  mnuImportLogs = mnuFile->addAction(ToolbarIcon(tiImport), "Import logs");
  mnuImportLogs->setObjectName("mnuImportLogs");
  // Each entry lets updateCommands disable this item when its class has no factory.
  commandClasses_[mnuImportLogs] = kImportClass;
  connect(mnuImportLogs, &QAction::triggered, this, [this] { openWindow(kImportClass); });

  // This item has no class entry, so updateCommands never disables it.
  QAction* mnuRebuildSummaries = mnuFile->addAction("Rebuild summaries");
  mnuRebuildSummaries->setObjectName("mnuRebuildSummaries");
  connect(mnuRebuildSummaries, &QAction::triggered, this, &Tfrm_Main::mnuRebuildSummariesClick);

  mnuTuning = mnuFile->addAction("Tuning");
  mnuTuning->setObjectName("mnuTuning");
  // updateCommands only changes the enabled state, so this item stays hidden whether or not its
  // class is registered.
  mnuTuning->setVisible(false);
  commandClasses_[mnuTuning] = "Tfrm_Tuning";
  connect(mnuTuning, &QAction::triggered, this, [this] { openWindow("Tfrm_Tuning"); });

  mnuKVTIMPWizard = mnuFile->addAction("\"kvtimp\" config wizard");
  mnuKVTIMPWizard->setObjectName("mnuKVTIMPWizard");
  commandClasses_[mnuKVTIMPWizard] = "Tfrm_KVTIMPConfigurator";
  connect(mnuKVTIMPWizard, &QAction::triggered, this, [this] { openWindow("Tfrm_KVTIMPConfigurator"); });

  mnuFile->addSeparator();
  QAction* mnuExit = mnuFile->addAction("&Exit");
  mnuExit->setObjectName("mnuExit");
  mnuExit->setShortcut(QKeySequence::Quit);
  connect(mnuExit, &QAction::triggered, this, &QWidget::close);

  // A menu title that acts by itself, without a menu below it.
  QAction* mnuOptions = menuBar()->addAction("Options");
  mnuOptions->setObjectName("mnuOptions");
  connect(mnuOptions, &QAction::triggered, this, &Tfrm_Main::mnuOptionsClick);

  QMenu* mnuInfo = menuBar()->addMenu("?");
  mnuInfo->setObjectName("mnuInfo");
  QAction* mnuHelp = mnuInfo->addAction(style()->standardIcon(QStyle::SP_DialogHelpButton), "Help");
  mnuHelp->setObjectName("mnuHelp");
  mnuHelp->setShortcut(Qt::Key_F1);
  connect(mnuHelp, &QAction::triggered, this, &Tfrm_Main::mnuHelpClick);
  QAction* mnuAbout = mnuInfo->addAction(ApplicationIcon(), "About Orlix Log Analyzer");
  mnuAbout->setObjectName("mnuAbout");
  connect(mnuAbout, &QAction::triggered, this, &Tfrm_Main::mnuAboutClick);
}

void Tfrm_Main::createToolbar() {
  auto* bar = new QToolBar("Toolbar", this);
  bar->setObjectName("tlbMain");
  bar->setMovable(false);
  bar->setFloatable(false);
  // Hiding the toggle action keeps the toolbar from being switched off through it.
  bar->toggleViewAction()->setVisible(false);
  // The buttons live in one panel added as a single toolbar item, so they can be laid out in rows
  // instead of the toolbar's single line.
  auto* panel = new QWidget(bar);
  panel->setObjectName("pnlToolbar");
  panel->setStyleSheet(kToolbarStyle);

  // Three rows: the import; the statistics; the searches, the duration and the free queries.
  auto* rows = new QVBoxLayout(panel);
  rows->setContentsMargins(6, 4, 6, 4);
  rows->setSpacing(2);
  // Each call appends one line of buttons; the trailing stretch keeps them left-aligned.
  const auto row = [rows](std::initializer_list<QToolButton*> buttons) {
    auto* line = new QHBoxLayout;
    line->setSpacing(2);
    for (QToolButton* button : buttons) line->addWidget(button);
    line->addStretch();
    rows->addLayout(line);
  };
  tlbImport =
      addToolbarButton("tlbImport", "Import", tiImport, kImportClass, "Import logs and manage the database");
  row({tlbImport});
  row({addToolbarButton("tlbIPStatistics", "IP statistics", tiIPStatistics, "Tfrm_IPStatistics",
                        "SMTP traffic per sender IP address"),
       addToolbarButton("tlbDomainStatistics", "Domain statistics", tiDomainStatistics,
                        "Tfrm_DomainStatistics", "SMTP traffic per domain"),
       addToolbarButton("tlbUserStatistics", "User statistics", tiUserStatistics, "Tfrm_UserStatistics",
                        "SMTP traffic per account of a domain"),
       addToolbarButton("tlbGlobal", "Global", tiGlobal, "Tfrm_Globale",
                        "SMTP sessions per hour, day, week or month")});
  row({addToolbarButton("tlbSMTPMailSearch", "SMTP Search", tiSearch, "Tfrm_SMTPSearch",
                        "Search SMTP messages"),
       addToolbarButton("tlbPOP3MailSearch", "POP3 Search", tiSearch, "Tfrm_POP3Search",
                        "Search POP3 sessions"),
       addToolbarButton("tlbDuration", "SMTP Duration", tiDuration, "Tfrm_Duration",
                        "Durations of SMTP sessions"),
       addToolbarButton("tlbCustomSearch", "Custom queries", tiCustomQueries, "Tfrm_SQL",
                        "Run your own SQL queries")});
  // One width for every button, so the rows line up.
  const QList<QToolButton*> buttons = panel->findChildren<QToolButton*>();
  // findChildren runs after all three rows exist. If the widest sizeHint is 118 and the rest are
  // 96, every button is fixed at 118.
  int width = 0;
  for (QToolButton* button : buttons) width = qMax(width, button->sizeHint().width());
  for (QToolButton* button : buttons) button->setFixedWidth(width);
  bar->addWidget(panel);
  addToolBar(Qt::TopToolBarArea, bar);
}

// The button is created without a parent and gets the panel when row() puts it in a layout. It is
// checkable so that its pressed state can show that its window is open; openWindow sets that state
// after the click has toggled it.
QToolButton* Tfrm_Main::addToolbarButton(const char* name, const QString& caption, int image,
                                         const QString& className, const QString& hint) {
  auto* button = new QToolButton;
  button->setObjectName(name);
  button->setText(caption);
  button->setIcon(ToolbarIcon(image));
  button->setIconSize(QSize(32, 32));
  button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  button->setMinimumSize(96, 58);
  button->setAutoRaise(true);
  button->setCheckable(true);
  button->setToolTip(hint);
  button->setStatusTip(hint);
  commandClasses_[button] = className;
  connect(button, &QToolButton::clicked, this, [this, button, className] { openWindow(className, button); });
  return button;
}

// Actions and buttons share one map, and qobject_cast selects which setter applies.
void Tfrm_Main::updateCommands() {
  const TWindowFactories& factories = TWindowFactories::instance();
  for (const auto& [command, className] : commandClasses_) {
    const bool available = factories.find(className) != nullptr;
    if (auto* action = qobject_cast<QAction*>(command)) action->setEnabled(available);
    if (auto* button = qobject_cast<QToolButton*>(command)) button->setEnabled(available);
  }
}

// Only toolbar buttons are searched, because menu actions are skipped. A class without a button
// gets the main window's icon.
QIcon Tfrm_Main::classIcon(const QString& className) const {
  for (const auto& [command, commandClass] : commandClasses_)
    if (auto* button = qobject_cast<QToolButton*>(command); button && commandClass == className)
      return button->icon();
  return windowIcon();
}

// The QPointer turns null when the window is deleted, so a closed window yields null even though
// its entry stays in the map.
QWidget* Tfrm_Main::openedWindow(const QString& className) const {
  const auto it = openWindows_.find(className);
  return it == openWindows_.end() ? nullptr : it->second.data();
}

QWidget* Tfrm_Main::openWindow(const QString& className, QToolButton* button) {
  const TWindowClass* windowClass = TWindowFactories::instance().find(className);
  // For an unregistered class, the click has already checked the button, so it is released here.
  if (!windowClass) {
    if (button) button->setChecked(false);
    return nullptr;
  }
  const TWaitCursor wait;
  // Only single-instance classes reuse an open window; all others get a new one on every call.
  QWidget* window = windowClass->singleInstance ? openedWindow(className) : nullptr;
  if (window) {
    // A minimized MDI frame is restored before activation, and a top-level window is restored,
    // raised and activated.
    if (QMdiSubWindow* frame = SubWindowOf(window)) {
      if (frame->isMinimized()) frame->showNormal();
      mdi->setActiveSubWindow(frame);
    } else {
      window->showNormal();
      window->raise();
      window->activateWindow();
    }
  } else {
    // One repaint when the new window is in place, also when its creation fails.
    setUpdatesEnabled(false);
    RunGuarded(this, [&] {
      window = windowClass->create();
      if (!window) return;
      if (windowClass->mdiChild) {
        // The frame deletes itself when closed.
        QMdiSubWindow* frame = mdi->addSubWindow(window);
        frame->setAttribute(Qt::WA_DeleteOnClose);
        // The frame takes the icon of the class's toolbar button unless the window has set its
        // own.
        if (!window->testAttribute(Qt::WA_SetWindowIcon)) frame->setWindowIcon(classIcon(className));
        windowClass->maximized ? frame->showMaximized() : frame->show();
        // A window that closes itself takes its frame along (deleteLater: the frame may itself be
        // the one deleting the window).
        window->setAttribute(Qt::WA_DeleteOnClose);
        connect(window, &QObject::destroyed, this, [frame = QPointer<QMdiSubWindow>(frame)] {
          if (frame) frame->deleteLater();
        });
      } else {
        // The window becomes a separate top-level window owned by the main window.
        window->setParent(this, Qt::Window);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
      }
      // The window is recorded only after it has been created and shown, so a failed creation
      // leaves no entry.
      if (windowClass->singleInstance) openWindows_[className] = window;
      // Buttons of the class are released when the window goes.
      for (const auto& [command, commandClass] : commandClasses_)
        if (auto* classButton = qobject_cast<QToolButton*>(command); classButton && commandClass == className)
          connect(window, &QObject::destroyed, classButton,
                  [classButton] { classButton->setChecked(false); });
    });
    setUpdatesEnabled(true);
  }
  // The button stays pressed only when a window exists and its class asks for it; a class with
  // pressesButton false leaves the button released even while its window is open.
  if (button) button->setChecked(window && windowClass->pressesButton);
  return window;
}

// Qt calls this on every show, and shownOnce_ limits the start-up actions to the first one.
void Tfrm_Main::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (shownOnce_) return;
  shownOnce_ = true;
  // Shown after the main window so that it comes up in front of it.
  if (showSplash_) Tfrm_BMP::showSplash();
  // A first-time user lands on the database settings of the import window.
  if (TDM::Exists() && (DM().DSN().isEmpty() || DM().StartedWithoutStoredDSN()))
    openWindow(kImportClass, tlbImport);
}

// Any sub-window still listed after closeAllSubWindows refused to close. The main window then
// stays open and its placement is not saved.
void Tfrm_Main::closeEvent(QCloseEvent* event) {
  // Child windows may refuse to close (a running query, unsaved text).
  mdi->closeAllSubWindows();
  if (!mdi->subWindowList().isEmpty()) {
    event->ignore();
    return;
  }
  savePlacement();
  QMainWindow::closeEvent(event);
}

// Uses the registered log viewer when there is one; otherwise the system's default application for
// the file opens it.
void Tfrm_Main::mnuOpenLogAsTextFileClick() {
  const TWindowFactories& factories = TWindowFactories::instance();
  const QString fileName =
      ChooseOpenFile(this, "Open log as text file", factories.logFolder(), "All log files (*.log)");
  if (fileName.isEmpty()) return;
  RunGuarded(this, [&] {
    if (factories.logViewer())
      factories.logViewer()(this, fileName);
    else if (!QDesktopServices::openUrl(QUrl::fromLocalFile(fileName)))
      ShowErrorBox(this, QStringLiteral("No application is available to show \"%1\".").arg(fileName));
  });
}

void Tfrm_Main::mnuOptionsClick() {
  RunGuarded(this, [this] { Tfrm_Options::ShowOptions(this); });
}

// EnsureConnected runs first, so the dialog gets an open connection. Any failure inside is handled
// by RunGuarded, and the result text is shown under the dialog's title.
void Tfrm_Main::mnuRebuildSummariesClick() {
  RunGuarded(this, [this] {
    DM().EnsureConnected();
    TSummaryRebuildDialog dialog(this);
    const QString result = dialog.Run(DM().cnn);
    QMessageBox::information(this, dialog.windowTitle(), result);
  });
}

// The help context is looked up from the focused widget inside the active MDI child, or inside the
// main window when no child is active.
void Tfrm_Main::mnuHelpClick() {
  QMdiSubWindow* active = mdi->activeSubWindow();
  QWidget* activeWindow = active ? active->widget() : this;
  if (!help::ShowHelp(help::ContextForHelp(QApplication::focusWidget(), activeWindow)))
    ShowErrorBox(this, QStringLiteral("The help pages cannot be shown: no web browser is available."));
}

void Tfrm_Main::mnuAboutClick() { Tfrm_About::showAbout(this); }

// The workspace hint is set again because it is not a control the reload reaches. This happens
// even after a parse error, since the part read so far is kept.
void Tfrm_Main::reloadLanguageFile() {
  const QString error = TLocalizer::instance().reloadAndLocalize();
  if (!error.isEmpty()) QMessageBox::critical(this, "Error", error);
  mdi->setHint(LocalizedString(this, "sWorkspaceHint", kWorkspaceHint));
}

// The label has three states: grey when there is no module or no DSN, red "Not connected" for a
// closed connection, and green with the description when open. The description is escaped because
// the label renders rich text. The tooltip shows the DSN with its password masked.
void Tfrm_Main::updateConnectionStatus() {
  if (!TDM::Exists() || DM().DSN().isEmpty()) {
    lbConnection->setText("<span style=\"color:#9aa3ae\">\u25cf</span> No database configured");
    lbConnection->setToolTip({});
    return;
  }
  const bool open = DM().cnn.IsOpen();
  const QString dot =
      open ? "<span style=\"color:#36a05a\">\u25cf</span> " : "<span style=\"color:#d9534f\">\u25cf</span> ";
  const QString description =
      open ? DatabaseDescription(DM().DSN(), DM().cnn.Syntax()).toHtmlEscaped() : QStringLiteral("Not connected");
  lbConnection->setText(dot + description);
  lbConnection->setToolTip(MaskPassword(DM().DSN()));
}

void Tfrm_Main::restorePlacement() {
  const auto settings = OpenUserSettings();
  restoreGeometry(settings->value(kPlacementKey).toByteArray());
}

// The outcome of RunGuarded is ignored, so the close that calls this continues either way.
void Tfrm_Main::savePlacement() const {
  RunGuarded(nullptr, [this] {
    const auto settings = OpenUserSettings();
    settings->setValue(kPlacementKey, saveGeometry());
    settings->sync();
  });
}

// On the first run the window is centered before being maximized, so un-maximizing returns to that
// rectangle. On a 1920x1040 screen the size is min(1280,1728) by min(820,936), that is 1280x820.
// On a 1366x728 screen it is 1229x655.
void Tfrm_Main::showWithPlacement() {
  if (OpenUserSettings()->contains(kPlacementKey)) {
    show();
    return;
  }
  // First run: a comfortable size in the middle of the screen, then maximized as designed.
  const QRect screen = QApplication::primaryScreen()->availableGeometry();
  const QSize size(qMin(1280, screen.width() * 9 / 10), qMin(820, screen.height() * 9 / 10));
  setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size, screen));
  showMaximized();
}

}  // namespace kvt
