#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <string>

#include "core/date_time.h"
#include "core/log_rows.h"
#include "core/row.h"

namespace kvt {

class TLogAnalyzer;

// The state an analyzer keeps for one open thread of a log (one SMTP or POP3 connection, or one
// anti-spam / anti-virus line). Each analyzer derives its own session with its fields.
class TLogSession {
 public:
  explicit TLogSession(std::uint32_t threadID) : ThreadID(threadID) {}
  virtual ~TLogSession() = default;
  TLogSession(const TLogSession&) = delete;
  TLogSession& operator=(const TLogSession&) = delete;

  // The session's result code for the row ("OK", "TARP", ...; empty where the table has none).
  virtual std::string ResultCode() const = 0;
  // Clears the per-message state after a row has been stored.
  virtual void Reset() = 0;

  TLogAnalyzer* Analyzer = nullptr;
  std::string FromIP;
  std::uint32_t ThreadID = 0;
  TDateTime StartTime = 0;  // first line of the current message
  TDateTime EndTime = 0;    // latest line that carried a time
  std::string MessageID;
  TLogRows Rows;
  bool ClientSession = false;
  std::uint8_t AuthState = 0;  // 0 none, 1 failed (or tried), 2 succeeded
  std::int64_t Size = 0;
  std::uint8_t TLSState = 0;   // 0 none, 1 failed (or tried), 2 succeeded
  bool CouldNotConnect = false;

 private:
  friend class TLogAnalyzer;
  // Kept by the owning analyzer: where the session sits among the open ones (so it leaves them in
  // constant time), and the thread number that finds it, when it was created by thread.
  std::list<std::unique_ptr<TLogSession>>::iterator openPosition_{};
  bool open_ = false;
  bool foundByThread_ = false;
  std::uint32_t indexedThread_ = 0;
  // A row of a long session waits here until the session's next row or its end says whether it
  // is the last, which alone stores all lines.
  struct THeldRow {
    TRow row;
    std::size_t logColumn = 0;
    TLogRows::TRowLines lines;
  };
  std::unique_ptr<THeldRow> heldRow_;
};

}  // namespace kvt
