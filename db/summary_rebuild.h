#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <QtGlobal>

#include "core/date_time.h"

namespace kvt {

class Connection;
class TSummaryAggregator;
class TSummaryRollups;

// Builds or rebuilds the SMTP summaries of a day range (every day without one) from the raw rows,
// whole days per transaction: a cancelled or failed rebuild leaves whole days, each clean or as it
// was. SQLite reads the range's rows once, in key order, and adds them up in memory
// (TSummaryAggregator); the other engines group each day with their own statements. On a database without summaries it first creates the tables and sets the mark; days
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
  ~TSummaryRebuild();

  // Called after each day, on the calling thread (SQLite: before the commit that ends the days
  // finished by the same stretch of rows).
  std::function<void(const TProgress&)> OnProgress;

  // Returns the days rebuilt; stops after the day in progress once Cancel was called.
  int Run();
  void Cancel() { cancelled_ = true; }
  bool Cancelled() const { return cancelled_; }

 private:
  struct TKeySpan {
    qint64 firstAI = 0;
    qint64 lastAI = 0;
    qint64 rows = 0;
  };
  // Keys read per stretch of rows (the days each finishes are one commit) and the keys held in
  // memory at most for days not finished yet (some 150 bytes each).
  static constexpr qint64 kKeysPerPass = 500000;
  static constexpr std::size_t kKeysInMemory = 2000000;

  std::map<TDay, TKeySpan> daySpans();
  void forgetUnreadableDaysGone();
  static bool worthOnePass(const std::map<TDay, TKeySpan>& spans);
  int runByStatements(const std::vector<TDay>& days);
  int runScan(const std::vector<TDay>& days, const std::map<TDay, TKeySpan>& spans);
  void finishDay(TDay day, std::unique_ptr<TSummaryAggregator> sums, bool emptied);
  static bool written(const TSummaryAggregator* sums);

  // A full rebuild's month rollups, added up as its days are written.
  std::unique_ptr<TSummaryRollups> rollups_;

  Connection& connection_;
  std::optional<TDay> first_;
  std::optional<TDay> last_;
  std::atomic<bool> cancelled_{false};
};

}  // namespace kvt
