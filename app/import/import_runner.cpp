#include "app/import/import_runner.h"

#include <sys/resource.h>
#include <unistd.h>

#include <QThread>
#include <memory>

#include "app/import/import_job.h"
#include "app/import/import_progress_dialog.h"
#include "core/kvt_error.h"

namespace kvt {

namespace {
// Nice value of the import's own thread (per thread on Linux); on an idle core it runs as fast.
constexpr int kWorkerNiceness = 10;

// Runs work on a worker thread while the dialog's loop keeps the calling thread's events
// running; returns when work has ended, rethrowing its error as TError.
void runBehindDialog(TImportProgressDialog& dialog, int niceness, const std::function<void()>& work) {
  std::string error;
  bool failed = false;
  std::unique_ptr<QThread> worker(QThread::create([&work, &error, &failed, niceness] {
    if (niceness != 0) setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), niceness);
    try {
      work();
    } catch (const std::exception& e) {
      error = e.what();
      failed = true;
    } catch (...) {
      error = "Unknown error.";
      failed = true;
    }
  }));
  QObject::connect(worker.get(), &QThread::finished, &dialog, &TImportProgressDialog::finish);
  worker->start();
  dialog.exec();
  worker->wait();  // finished was seen, but the thread object may still be winding down
  if (failed) throw TError(error);
}

}  // namespace

void RunImportJob(QWidget* parent, TImportJob& job) {
  TImportProgressDialog dialog(parent);

  // Progress is handed over as a copy; calls still queued when the dialog goes are dropped.
  job.OnProgress = [&dialog](const TImportProgress& progress) {
    QMetaObject::invokeMethod(
        &dialog, [&dialog, progress] { dialog.setProgress(progress); }, Qt::QueuedConnection);
  };
  QObject::connect(&dialog, &TImportProgressDialog::cancelRequested, &dialog, [&job] { job.Cancel(); });
  struct TUnhook {
    TImportJob& job;
    ~TUnhook() { job.OnProgress = nullptr; }
  } unhook{job};
  // The analysis keeps a core busy next to the connection's threads: the window's thread goes
  // first, so the progress and the window stay smooth on a machine with few cores.
  runBehindDialog(dialog, kWorkerNiceness, [&job] { job.Run(); });
}

void RunBusyWork(QWidget* parent, const QString& title, const QString& text,
                 const std::function<void()>& work) {
  TImportProgressDialog dialog(parent);
  dialog.showBusy(title, text);
  runBehindDialog(dialog, 0, work);
}

}  // namespace kvt
