#pragma once

#include <QMainWindow>
#include <QPointer>
#include <map>

class QAction;
class QLabel;
class QMenu;
class QToolButton;

namespace kvt {

class TWorkspaceArea;

// The MDI main window: the toolbar and menus that open every other window, context help, the
// language-file reload (Ctrl+F9) and the start-up splash. Windows are opened through the
// registered factories of TWindowFactories; one window per class, brought forward when asked for
// again. The main window's placement is kept in the user's settings.
class Tfrm_Main : public QMainWindow {
  Q_OBJECT

 public:
  static constexpr int kHelpContext = 1010;

  // showSplash: false for tests, which have no use for the picture.
  explicit Tfrm_Main(QWidget* parent = nullptr, bool showSplash = true);
  ~Tfrm_Main() override;

  // Shows the window where it was last left, else maximized.
  void showWithPlacement();

  // Creates the window of a registered class, or brings the open one forward. button: the
  // toolbar button that asked, pressed while the window exists (null from a menu). The window,
  // or null when the class is not registered or its creation failed (the error is shown).
  QWidget* openWindow(const QString& className, QToolButton* button = nullptr);
  // The open window of a class, or null.
  QWidget* openedWindow(const QString& className) const;

  TWorkspaceArea* workspace() const { return mdi; }

  // Handlers of the menu items.
  void mnuOpenLogAsTextFileClick();
  void mnuOptionsClick();
  void mnuRebuildSummariesClick();
  void mnuHelpClick();
  void mnuAboutClick();
  void reloadLanguageFile();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void createMenus();
  void createToolbar();
  QToolButton* addToolbarButton(const char* name, const QString& caption, int image, const QString& className,
                                const QString& hint);
  // Buttons and menu items of classes without a factory are disabled.
  void updateCommands();
  void updateConnectionStatus();
  // The picture of the class's toolbar button, for its window's tab.
  QIcon classIcon(const QString& className) const;
  void restorePlacement();
  void savePlacement() const;

  TWorkspaceArea* mdi = nullptr;
  QAction* mnuOpenLogAsTextFile = nullptr;
  QAction* mnuImportLogs = nullptr;
  QAction* mnuTuning = nullptr;
  QAction* mnuKVTIMPWizard = nullptr;
  QToolButton* tlbImport = nullptr;
  QLabel* lbConnection = nullptr;
  // Each button or menu item and the window class it opens.
  std::map<QObject*, QString> commandClasses_;
  std::map<QString, QPointer<QWidget>> openWindows_;
  bool showSplash_;
  bool shownOnce_ = false;
};

}  // namespace kvt
