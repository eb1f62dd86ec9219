#include "db/mysql_row_sink.h"

#include "core/mysql_row_text.h"
#include "db/table_statements.h"

namespace kvt {

namespace {
QString latin1(const std::string& bytes) { return QString::fromLatin1(bytes.data(), qsizetype(bytes.size())); }
}  // namespace

TMySQLRowSink::~TMySQLRowSink() {
  // Never leave a batch running against a sink that is gone.
  if (inFlight_.valid()) inFlight_.wait();
}

void TMySQLRowSink::begin(const TTableSpec& spec) {
  spec_ = spec;
  widths_ = TextColumnWidths(spec.logType, spec.columns);
  pending_.Clear();
  executor_.Execute(latin1(spec_.columnQuery));
}

void TMySQLRowSink::store(const TRow& row) {
  pending_.Add(MySQLRowText(row, &widths_));
  ++rowsStored_;
  FlushRows(false);
}

void TMySQLRowSink::finish() {
  FlushRows(true);
  awaitInFlight();
  executor_.WaitUntilIdle();
}

bool TMySQLRowSink::thresholdPassed() const {
  // A table batched by rows is bounded by characters too: a few rows of long lines make a batch.
  if (spec_.batch.maxRows > 0 && pending_.Count() > spec_.batch.maxRows) return true;
  return pending_.TotalLength > spec_.batch.maxTextLength;
}

void TMySQLRowSink::awaitInFlight() {
  if (!inFlight_.valid()) return;
  std::shared_future<void> batch = std::move(inFlight_);
  inFlight_ = {};
  try {
    batch.get();
    inFlightRows_.Clear();
  } catch (...) {
    TSQLPostStrings requeued;
    for (std::size_t i = 0; i < inFlightRows_.Count(); ++i) requeued.Add(inFlightRows_[i]);
    for (std::size_t i = 0; i < pending_.Count(); ++i) requeued.Add(pending_[i]);
    pending_ = std::move(requeued);
    inFlightRows_.Clear();
    throw;
  }
}

void TMySQLRowSink::FlushRows(bool final) {
  if (!thresholdPassed() && !(final && pending_.Count() > 0)) return;
  awaitInFlight();
  if (pending_.Count() == 0) return;

  std::string sql = spec_.insertHead;
  pending_.AppendJoinedTo(sql);
  if (spec_.batch.async) {
    inFlight_ = executor_.ExecuteAsync(latin1(sql));
    inFlightRows_ = std::move(pending_);
    pending_.Clear();
  } else {
    executor_.Execute(latin1(sql));  // a failure keeps the rows pending
    pending_.Clear();
  }
}

}  // namespace kvt
