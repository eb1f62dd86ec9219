#include "app/import/import_runner.h"

#include <QThread>
#include <memory>

#include "app/import/import_job.h"
#include "app/import/import_progress_dialog.h"
#include "core/kvt_error.h"

namespace kvt {

void RunImportJob(QWidget* parent, TImportJob& job) {
  TImportProgressDialog dialog(parent);
  std::string error;
  bool failed = false;

  // Progress is handed over as a copy; calls still queued when the dialog goes are dropped.
  job.OnProgress = [&dialog](const TImportProgress& progress) {
    QMetaObject::invokeMethod(
        &dialog, [&dialog, progress] { dialog.setProgress(progress); }, Qt::QueuedConnection);
  };
  QObject::connect(&dialog, &TImportProgressDialog::cancelRequested, &dialog, [&job] { job.Cancel(); });

  std::unique_ptr<QThread> worker(QThread::create([&job, &error, &failed] {
    try {
      job.Run();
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
  job.OnProgress = nullptr;
  if (failed) throw TError(error);
}

}  // namespace kvt
