#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <map>

class QWidget;

namespace kvt {

// How the main window opens one class of window.
struct TWindowClass {
  QString className;  // "Tfrm_Import"
  // Creates the window, unparented and not shown; may throw TError (shown in an error box).
  std::function<QWidget*()> create;
  bool singleInstance = true;  // asked again, the open window comes forward (the wizard: false)
  bool mdiChild = true;        // false: a top-level window owned by the main window
  bool maximized = true;       // report windows fill the main window's client area
  bool pressesButton = true;   // the query console's button is never shown pressed
};

// The windows the main window can open. Each window module registers its class once at start-up
// (see RegisterApplicationWindows); toolbar buttons and menu items of a class stay disabled until
// it is registered, so the main window needs no change when a window is added.
// All member functions are to be called from the user-interface thread only.
class TWindowFactories : public QObject {
  Q_OBJECT

 public:
  static TWindowFactories& instance();

  // Replaces an earlier registration of the same class.
  void registerWindow(TWindowClass windowClass);
  void unregisterWindow(const QString& className);
  const TWindowClass* find(const QString& className) const;

  // "Open log as text file" shows the chosen file with this viewer; until one is registered the
  // system's default application for the file is used.
  using TLogViewer = std::function<void(QWidget* mainWindow, const QString& fileName)>;
  void setLogViewer(TLogViewer viewer);
  const TLogViewer& logViewer() const { return logViewer_; }

  // The folder the "Open log as text file" dialog starts in (the import window's first server
  // configuration knows it); empty: no starting folder.
  using TLogFolder = std::function<QString()>;
  void setLogFolder(TLogFolder folder);
  QString logFolder() const { return logFolder_ ? logFolder_() : QString(); }

 signals:
  void changed();

 private:
  std::map<QString, TWindowClass> classes_;
  TLogViewer logViewer_;
  TLogFolder logFolder_;
};

// Registers every window class of the application; called once by main() before the main window
// is created. Window modules add their registration there.
void RegisterApplicationWindows();

}  // namespace kvt
