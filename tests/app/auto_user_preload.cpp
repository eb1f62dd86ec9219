// Loaded into a KVT process by the tests (LD_PRELOAD) to act as a user on the offscreen platform,
// where nothing outside the process can click: every message box is printed to standard output
// ("BOX: <text>") and answered with its default button; once the main window shows with no box
// open, all windows are closed, as a user quitting does.
#include <QApplication>
#include <QCoreApplication>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <cstdio>

namespace {

void ActAsUser() {
  if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
    std::printf("BOX: %s\n", box->text().toUtf8().constData());
    std::fflush(stdout);
    if (QPushButton* button = box->defaultButton())
      button->click();
    else
      box->done(QMessageBox::Ok);
    return;
  }
  if (QApplication::activeModalWidget()) return;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (qobject_cast<QMainWindow*>(window) && window->isVisible()) {
      std::printf("QUIT\n");
      std::fflush(stdout);
      QApplication::closeAllWindows();
      return;
    }
  }
}

void StartActingAsUser() {
  auto* timer = new QTimer(QCoreApplication::instance());
  QObject::connect(timer, &QTimer::timeout, ActAsUser);
  timer->start(100);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(StartActingAsUser)
