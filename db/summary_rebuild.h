#pragma once

#include <atomic>
#include <functional>
#include <optional>

#include "core/date_time.h"

namespace kvt {

class Connection;

// Builds or rebuilds the SMTP summaries of a day range (every day without one) from the raw rows,
// one transaction per day: a cancelled or failed rebuild leaves whole days, each clean or as it
// was. On a database without summaries it first creates the tables and sets the mark; days
// outside the range keep what they hold (days never summarized stay marked as such). Runs on the
// calling thread; Cancel may come from any thread.
class TSummaryRebuild {
 public:
  struct TProgress {
    int daysDone = 0;
    int dayCount = 0;
    TDay day = 0;  // the day just rebuilt
  };

  TSummaryRebuild(Connection& connection, std::optional<TDay> first, std::optional<TDay> last);

  // Called after each day, on the calling thread.
  std::function<void(const TProgress&)> OnProgress;

  // Returns the days rebuilt; stops after the day in progress once Cancel was called.
  int Run();
  void Cancel() { cancelled_ = true; }
  bool Cancelled() const { return cancelled_; }

 private:
  Connection& connection_;
  std::optional<TDay> first_;
  std::optional<TDay> last_;
  std::atomic<bool> cancelled_{false};
};

}  // namespace kvt
