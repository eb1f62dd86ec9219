#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QThread>
#include <functional>
#include <vector>

namespace kvt {

// Database work of several statements (a deletion with its ledger rows, the driver's table list,
// creating tables) runs on a thread of its own, so the window's thread never waits for the
// connection: the job's waits happen on that thread. done runs on context's thread with "" or the
// job's error text, and not at all when context is gone by then. Jobs are not cancelled; the owner
// (the data module, whose connection the jobs use) waits for the running ones when it is
// destroyed. User-interface thread only.
class TBackgroundJobs {
 public:
  TBackgroundJobs() = default;
  ~TBackgroundJobs();
  TBackgroundJobs(const TBackgroundJobs&) = delete;
  TBackgroundJobs& operator=(const TBackgroundJobs&) = delete;

  void start(QObject* context, std::function<void()> work, std::function<void(const QString& error)> done);
  // Jobs started and not yet ended.
  int running() const;
  // Waits until every job has ended (their done calls still come through the event loop).
  void waitForAll();

 private:
  std::vector<QPointer<QThread>> threads_;
};

}  // namespace kvt
