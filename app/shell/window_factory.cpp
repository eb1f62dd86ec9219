/*
 * Keeps one process-wide registry of window classes keyed by class name, plus the log viewer and
 * log folder callbacks; registering, an unregister that removes something and setting the viewer
 * emit changed(), while setting the folder does not.
 */
#include "app/shell/window_factory.h"

namespace kvt {

TWindowFactories& TWindowFactories::instance() {
  static TWindowFactories factories;
  return factories;
}

void TWindowFactories::registerWindow(TWindowClass windowClass) {
  // The key is copied before windowClass is moved into the map.
  const QString name = windowClass.className;
  classes_[name] = std::move(windowClass);
  emit changed();
}

void TWindowFactories::unregisterWindow(const QString& className) {
  if (classes_.erase(className) > 0) emit changed();
}

const TWindowClass* TWindowFactories::find(const QString& className) const {
  const auto it = classes_.find(className);
  // Points into the map, so it stays usable only until that class is unregistered.
  return it == classes_.end() ? nullptr : &it->second;
}

void TWindowFactories::setLogViewer(TLogViewer viewer) {
  logViewer_ = std::move(viewer);
  emit changed();
}

void TWindowFactories::setLogFolder(TLogFolder folder) { logFolder_ = std::move(folder); }

}  // namespace kvt
