/*
 * Run keeps the open scripts packed at the front of slots_, opens more when the current second's
 * load target exceeds the open count, writes one line per step from a randomly chosen open script,
 * and fills a finished script's slot with the last open one; Open renders a script and picks a
 * thread number that no other open script holds.
 */
#include "bench/session_interleaver.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>

#include "bench/day_clock.h"

namespace kvt {

void TSessionInterleaver::Run(std::int64_t lineCount, const TMake& make) {
  TDayClock clock(lineCount);
  // For example, concurrency 50 with 600 lines gives 20 slots, and any file under 60 lines gives
  // one.
  const int most = int(std::max<std::int64_t>(1, std::min<std::int64_t>(concurrency_, lineCount / 30)));
  slots_.resize(std::size_t(most));
  std::size_t active = 0;
  std::size_t target = 1;
  int second = -1;
  for (std::int64_t i = 0; i < lineCount; ++i) {
    const int now = clock.SecondOfLine(i);
    if (now != second) {
      second = now;
      writer_.SetSecond(now);
      // If the target falls below the open count, nothing is closed early; the count drops only as
      // connections finish.
      target = std::size_t(std::max(1L, std::lround(most * TDayClock::Load(now))));
    }
    while (active < target) {
      Open(slots_[active], active, make);
      ++active;
    }
    const std::size_t k = random_.Below(std::uint32_t(active));
    TSessionScript& script = slots_[k];
    TLineToken token;
    const std::string_view text = script.NextLine(token);
    writer_.WriteLine(
        token == TLineToken::System ? std::string_view("SYSTEM") : std::string_view(script.peer),
        script.thread, text);
    if (script.Done()) {
      --active;  // the last open connection takes the finished one's place
      if (k != active) std::swap(script, slots_[active]);
    }
  }
}

void TSessionInterleaver::Open(TSessionScript& script, std::size_t active, const TMake& make) {
  script.Clear();
  while (script.LineCount() == 0) make(script);
  for (;;) {
    script.threadID = 0x100 + random_.Below(0xFFF00);
    bool taken = false;
    for (std::size_t i = 0; i < active && !taken; ++i) taken = slots_[i].threadID == script.threadID;
    if (!taken) break;
  }
  static constexpr char kDigits[] = "0123456789ABCDEF";
  for (int i = 0; i < 8; ++i) script.thread[i] = kDigits[(script.threadID >> (4 * (7 - i))) & 15];
}

}  // namespace kvt
