#pragma once

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace kvt::bench {

// Runs the event loop until cond holds or timeoutMs passes. It sleeps in the loop between turns
// (a busy loop would take a core from the database thread); a 2 ms tick keeps it checking.
inline bool WaitFor(const std::function<bool()>& cond, int timeoutMs = 600000) {
  QElapsedTimer timer;
  timer.start();
  QTimer tick;
  tick.start(2);
  while (!cond() && timer.elapsed() < timeoutMs) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
  return cond();
}

// Saves a picture of window as <folder>/<name>.png once pending paints are done; no folder, no
// picture.
inline void SaveShot(QWidget* window, const QString& folder, const char* name) {
  if (folder.isEmpty()) return;
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  window->grab().save(QDir(folder).filePath(QString::fromLatin1(name) + ".png"));
}

}  // namespace kvt::bench
