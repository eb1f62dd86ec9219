#pragma once

#include <future>
#include <string>
#include <vector>

#include "core/row_sink.h"
#include "core/sql_post_strings.h"
#include "db/sql_executor.h"

namespace kvt {

// Stores rows as multi-row "INSERT LOW_PRIORITY ... VALUES (...),(...)" batches: a batch is sent
// once the pending value texts pass 1,000,000 characters (anti-virus also once more than 400 rows
// are pending) and at the end. Asynchronous tables keep at most one batch in flight
// and go on decoding meanwhile. A batch that fails keeps its rows pending, so the next flush
// sends them again together with the newer rows.
class TMySQLRowSink : public TRowSink {
 public:
  explicit TMySQLRowSink(TSqlExecutor& executor) : executor_(executor) {}
  ~TMySQLRowSink() override;

  void begin(const TTableSpec& spec) override;
  void store(const TRow& row) override;
  void finish() override;
  std::int64_t rowsStored() const override { return rowsStored_; }
  // The log columns are MySQL "text" (65,535 bytes), which a session without strict mode cuts
  // silently. This many bytes encode to less, whatever they are: zlib adds a few bytes per
  // 16 KB stored block, Base64 a third.
  std::size_t maxLogTextSize() const override { return kMySqlLogTextSize; }
  static constexpr std::size_t kMySqlLogTextSize = 48000;

  // Sends the pending rows when the threshold is passed, or when final and any are pending.
  void FlushRows(bool final);
  const TSQLPostStrings& Pending() const { return pending_; }

 private:
  bool thresholdPassed() const;
  // Waits for the batch in flight; on failure its rows go back in front of the pending ones.
  void awaitInFlight();

  TSqlExecutor& executor_;
  TTableSpec spec_;
  std::vector<int> widths_;
  TSQLPostStrings pending_;
  TSQLPostStrings inFlightRows_;
  std::shared_future<void> inFlight_;
  std::int64_t rowsStored_ = 0;
};

}  // namespace kvt
