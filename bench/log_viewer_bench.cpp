// How the log viewer copes with a large log: time to the first screen, peak memory, the time of
// the background line index against `wc -l`, "find next" over the whole file, going to the last
// line; and, for a log below the editor limit, the time to open it in the full editor.
//
//   log_viewer_bench LARGE_LOG [EDITOR_LOG] [--shots DIR]   (--shots saves pictures of both views)
// (make the logs with kvt-generate-logs, e.g. --smtp 11000000 for about 1 GB of SMTP log; a log
// of one line of 100 MB, head -c 100000000 /dev/zero | tr '\0' a, shows what over-long lines cost)

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <cstring>

#include "app/shell/dialog_message.h"
#include "app/viewer/find_replace_dialog.h"
#include "app/viewer/large_log_view.h"
#include "app/viewer/view_log_window.h"
#include "bench/peak_memory.h"
#include "core/log_file.h"

using namespace kvt;

namespace {

double Seconds(const QElapsedTimer& timer) { return double(timer.nsecsElapsed()) / 1e9; }

}  // namespace

int main(int argc, char** argv) {
  QString shots;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--shots") == 0) {
      shots = QString::fromLocal8Bit(argv[i + 1]);
      for (int j = i; j + 2 < argc; ++j) argv[j] = argv[j + 2];
      argc -= 2;
      break;
    }
  if (argc < 2) {
    std::fprintf(stderr, "usage: log_viewer_bench LARGE_LOG [EDITOR_LOG] [--shots DIR]\n");
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir home;
  qputenv("KVT_HOME", home.filePath("data").toLocal8Bit());
  qputenv("XDG_CONFIG_HOME", home.filePath("config").toLocal8Bit());
  QApplication app(argc, argv);
  TLogFile::Configure("log_viewer_bench", home.path().toStdString() + "/");
  SetDialogMessageFunction([](QWidget*, const TDialogMessage&) {});

  const QString large = QString::fromLocal8Bit(argv[1]);
  const double megabytes = double(QFileInfo(large).size()) / (1 << 20);
  std::printf("large log: %s, %.0f MB\n", argv[1], megabytes);

  // wc -l first, so both read from a warm page cache.
  QElapsedTimer timer;
  timer.start();
  QProcess wc;
  wc.start("wc", {"-l", large});
  wc.waitForFinished(-1);
  const double wcSeconds = Seconds(timer);
  std::printf("wc -l:                  %.2f s (%s)\n", wcSeconds, wc.readAllStandardOutput().trimmed().constData());

  timer.restart();
  Tfrm_ViewLog* viewer = Tfrm_ViewLog::ShowLogFile(nullptr, large);
  viewer->resize(1200, 800);
  viewer->grab();
  std::printf("first screen:           %.3f s (read-only view: %s)\n", Seconds(timer),
              viewer->IsReadOnlyView() ? "yes" : "no");
  if (!shots.isEmpty()) {
    viewer->grab().save(shots + "/large_view.png");
    // Scrolled to the right end of the lines on screen (where a cut line shows its mark).
    QApplication::processEvents();
    viewer->largeView()->horizontalScrollBar()->setValue(
        viewer->largeView()->horizontalScrollBar()->maximum());
    viewer->grab().save(shots + "/large_view_end.png");
  }
  TLargeLogView* view = viewer->largeView();
  if (view == nullptr) return 1;

  while (!view->index().Finished()) {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
  const double indexSeconds = Seconds(timer);
  std::printf("line index:             %.2f s for %lld lines (%.1f x wc -l)\n", indexSeconds,
              static_cast<long long>(view->index().LineCount()), indexSeconds / wcSeconds);

  timer.restart();
  viewer->GoToLine(view->index().LineCount());
  viewer->grab();
  std::printf("go to the last line:    %.3f s\n", Seconds(timer));

  viewer->GoToLine(1);
  viewer->findDialog()->setFindText("zz-not-in-the-log-zz");
  viewer->findDialog()->setOptions(true, true, false);
  timer.restart();
  viewer->fdlgFind(viewer->findDialog());
  double findSeconds = Seconds(timer);
  std::printf("find next (match case): %.2f s, %.0f MB/s\n", findSeconds, megabytes / findSeconds);
  viewer->findDialog()->setOptions(true, false, false);
  timer.restart();
  viewer->fdlgFind(viewer->findDialog());
  findSeconds = Seconds(timer);
  std::printf("find next (any case):   %.2f s, %.0f MB/s\n", findSeconds, megabytes / findSeconds);
  std::printf("peak memory:            %.0f MB\n", (double(bench::PeakRssKiB()) / 1024.0));
  delete viewer;

  if (argc > 2) {
    const QString editorLog = QString::fromLocal8Bit(argv[2]);
    timer.restart();
    Tfrm_ViewLog* editor = Tfrm_ViewLog::ShowLogFile(nullptr, editorLog);
    editor->resize(1200, 800);
    editor->grab();
    if (!shots.isEmpty()) editor->grab().save(shots + "/editor.png");
    std::printf("editor log: %.0f MB opened in the full editor (%s) in %.3f s; peak memory %.0f MB\n",
                double(QFileInfo(editorLog).size()) / (1 << 20), editor->largeView() ? "no" : "yes",
                Seconds(timer), (double(bench::PeakRssKiB()) / 1024.0));
    delete editor;
  }
  return 0;
}
