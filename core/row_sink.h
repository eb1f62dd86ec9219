#pragma once

#include <cstddef>
#include <cstdint>

#include "core/log_text_codec.h"

#include "core/row.h"

namespace kvt {

// Where analyzer rows go. db/ implements it for the MySQL batch text and for prepared inserts;
// tests use in-memory sinks. All calls come from the thread that runs Analyze.
class TRowSink {
 public:
  virtual ~TRowSink() = default;
  // Runs the column query of the table; throws TError when the table or a column is missing.
  virtual void begin(const TTableSpec& spec) = 0;
  // Takes one row. The row is only valid during the call. Throws on a failed send.
  virtual void store(const TRow& row) = 0;
  // Sends everything pending and waits until the database is idle. Throws on failure.
  virtual void finish() = 0;
  // Rows accepted so far (for progress displays).
  virtual std::int64_t rowsStored() const = 0;
  // The longest log text (before encoding) a row's log column keeps whole: a longer one must be
  // cut by the analyzer, which says so in the text, rather than cut by the database.
  virtual std::size_t maxLogTextSize() const { return kMaxLogTextSize; }
};

}  // namespace kvt
