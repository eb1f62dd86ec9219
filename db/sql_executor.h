#pragma once

#include <future>

#include <QString>

#include "core/log_types.h"

namespace kvt {

// The part of a connection that statements and row sinks need. Connection implements it;
// tests use fakes to watch what is sent.
class TSqlExecutor {
 public:
  virtual ~TSqlExecutor() = default;
  virtual TSQLSyntax Syntax() const = 0;
  // Runs one statement without result rows and waits for it; throws TDbError.
  virtual void Execute(const QString& sql) = 0;
  // Queues one statement and returns at once; the future holds its TDbError, if any.
  virtual std::shared_future<void> ExecuteAsync(const QString& sql) = 0;
  // True while a queued or running statement has not finished.
  virtual bool IsExecuting() const = 0;
  // Waits until nothing is queued or running.
  virtual void WaitUntilIdle() = 0;
};

}  // namespace kvt
