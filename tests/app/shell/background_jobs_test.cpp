/*
 * Tests TBackgroundJobs. start runs the work function on another thread and passes the outcome as
 * text to the callback on the context's thread: empty on success, the exception's message, or
 * "Unknown error." for a thrown value that is not a std::exception. If the context is destroyed
 * first, the callback is never called, and destroying the jobs object waits for work still
 * running.
 */
#include "app/shell/background_jobs.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <future>
#include <memory>
#include <optional>
#include <stdexcept>

namespace kvt {
namespace {

// Lets the event loop run until done() holds (at most 10 s).
bool RunEventsUntil(const std::function<bool()>& done) {
  QElapsedTimer waited;
  waited.start();
  while (!done() && waited.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return done();
}

TEST(BackgroundJobsTest, TheJobRunsOnAnotherThreadAndItsErrorArrivesOnTheContextsThread) {
  TBackgroundJobs jobs;
  QObject context;
  struct TCase {
    const char* name;
    std::function<void()> fail;
    const char* expected;
  };
  const TCase cases[] = {
      {"success", [] {}, ""},
      {"error", [] { throw std::runtime_error("no such table: smtp"); }, "no such table: smtp"},
      {"anything", [] { throw 42; }, "Unknown error."}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<QString> error;
    Qt::HANDLE workThread = nullptr;
    Qt::HANDLE doneThread = nullptr;
    // fail is captured by copy, so the worker does not refer to the loop's case object.
    jobs.start(
        &context,
        [&workThread, fail = c.fail] {
          workThread = QThread::currentThreadId();
          fail();
        },
        [&](const QString& text) {
          doneThread = QThread::currentThreadId();
          error = text;
        });
    ASSERT_TRUE(RunEventsUntil([&error] { return error.has_value(); }));
    EXPECT_EQ(*error, QString::fromUtf8(c.expected));
    // The work ran on a thread other than the test's own.
    EXPECT_NE(workThread, QThread::currentThreadId());
    // The callback ran back on the thread that owns context.
    EXPECT_EQ(doneThread, QThread::currentThreadId());
  }
}

TEST(BackgroundJobsTest, NothingArrivesForAGoneContextAndTheOwnerWaitsForItsJobs) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  bool ended = false;
  bool delivered = false;
  {
    TBackgroundJobs jobs;
    auto context = std::make_unique<QObject>();
    jobs.start(
        context.get(),
        [released, &ended] {
          // Blocks the worker so that the context can be destroyed while the job is still running.
          released.wait();
          ended = true;
        },
        [&delivered](const QString&) { delivered = true; });
    EXPECT_EQ(jobs.running(), 1);
    // The context goes before the job is released, so the job ends after its context no longer
    // exists.
    context.reset();
    release.set_value();
  }  // the owner waits for the job here
  EXPECT_TRUE(ended);
  // Flushes any queued delivery, so that delivered staying false shows none was posted.
  QCoreApplication::processEvents();
  EXPECT_FALSE(delivered);
}

}  // namespace
}  // namespace kvt
