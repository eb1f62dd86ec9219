#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "core/log_types.h"

namespace kvt {

// A log line that could not be decoded.
struct TRowError {
  std::uint8_t LogType = 0;
  std::int64_t LineNo = 0;  // 1-based
  std::string Message;
  std::string FileName;
};

// The lines of the last imports that could not be decoded. Analyzers only add; the import
// window clears it before a run. Safe to use from several threads.
//
// It keeps the first kMaxEntries and only counts the rest, so a damaged gigabyte log cannot fill
// memory or the import errors list; the activity log still gets every line.
class TRowErrorList {
 public:
  static constexpr std::size_t kMaxEntries = 10000;

  // Appends (or, past kMaxEntries, counts as dropped) and writes
  // "<type> log error on line <n> of file \"<file>\" (<message>)" at level Error.
  void Add(int logType, std::int64_t lineNo, const std::string& message, const std::string& fileName);
  // Empties the list and the dropped count.
  void Clear();
  std::size_t Count() const;  // entries kept
  std::size_t DroppedCount() const;
  TRowError Item(std::size_t index) const;
  std::vector<TRowError> Items() const;

 private:
  mutable std::mutex lock_;
  std::vector<TRowError> items_;
  std::size_t dropped_ = 0;
};

extern TRowErrorList RowErrors;

}  // namespace kvt
