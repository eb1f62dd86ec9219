#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "bench/generator_random.h"
#include "bench/log_line_writer.h"
#include "bench/session_script.h"

namespace kvt {

// Writes the lines of many connections at once, as a server with a pool of threads logs them:
// up to `concurrency` connections are open, each line comes from a randomly chosen open one,
// and a finished connection's place is taken by a new one while the day's traffic asks for it.
// The number of open connections follows the daily load (fewer at night), and never exceeds one
// per 30 lines of the file, so that small files still hold whole connections. Thread numbers of
// open connections are distinct; a thread is reused only after its connection has ended.
class TSessionInterleaver {
 public:
  using TMake = std::function<void(TSessionScript&)>;

  TSessionInterleaver(TLogLineWriter& writer, TRandom& random, int concurrency)
      : writer_(writer), random_(random), concurrency_(concurrency) {}

  // Writes exactly lineCount lines; connections still open at the end are cut off.
  void Run(std::int64_t lineCount, const TMake& make);

 private:
  void Open(TSessionScript& script, std::size_t active, const TMake& make);

  TLogLineWriter& writer_;
  TRandom& random_;
  int concurrency_;
  std::vector<TSessionScript> slots_;  // the first `active` are open connections
};

}  // namespace kvt
