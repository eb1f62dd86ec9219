#include "app/shell/background_jobs.h"

#include <memory>

namespace kvt {

TBackgroundJobs::~TBackgroundJobs() { waitForAll(); }

void TBackgroundJobs::start(QObject* context, std::function<void()> work,
                            std::function<void(const QString& error)> done) {
  auto error = std::make_shared<QString>();
  QThread* thread = QThread::create([work = std::move(work), error] {
    // Nothing may leave the thread: every failure becomes the error text.
    try {
      work();
    } catch (const std::exception& e) {
      *error = QString::fromUtf8(e.what());
    } catch (...) {
      *error = QStringLiteral("Unknown error.");
    }
  });
  // Queued to context's thread; Qt drops the call when context is destroyed before it runs.
  QObject::connect(
      thread, &QThread::finished, context,
      [error, done = std::move(done)] {
        if (done) done(*error);
      },
      Qt::QueuedConnection);
  QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
  std::erase_if(threads_, [](const QPointer<QThread>& t) { return t.isNull(); });
  threads_.emplace_back(thread);
  thread->start();
}

int TBackgroundJobs::running() const {
  int count = 0;
  for (const QPointer<QThread>& thread : threads_)
    if (thread && !thread->isFinished()) ++count;
  return count;
}

void TBackgroundJobs::waitForAll() {
  // The thread objects are deleted on this thread (deleteLater), so none goes while waited for.
  for (const QPointer<QThread>& thread : threads_)
    if (thread) thread->wait();
}

}  // namespace kvt
