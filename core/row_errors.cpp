/*
 * Collects undecodable log lines in one shared list behind a single mutex. Add stores or counts
 * the entry under the lock, then writes it to the activity log. The readers copy what they return
 * while holding the same lock.
 */
#include "core/row_errors.h"

#include "core/log_file.h"

namespace kvt {

TRowErrorList RowErrors;

void TRowErrorList::Add(int logType, std::int64_t lineNo, const std::string& message,
                        const std::string& fileName) {
  {
    std::lock_guard guard(lock_);
    if (items_.size() < kMaxEntries)
      items_.push_back({static_cast<std::uint8_t>(logType), lineNo, message, fileName});
    else
      ++dropped_;
  }
  // Written outside the list's lock: the log file has its own.
  WriteLog(LogTypeName(logType) + " log error on line " + std::to_string(lineNo) + " of file \"" + fileName +
               "\" (" + message + ")",
           llError);
}

void TRowErrorList::Clear() {
  std::lock_guard guard(lock_);
  items_.clear();
  items_.shrink_to_fit();  // a full list held a few megabytes
  dropped_ = 0;
}

std::size_t TRowErrorList::Count() const {
  std::lock_guard guard(lock_);
  return items_.size();
}

std::size_t TRowErrorList::DroppedCount() const {
  std::lock_guard guard(lock_);
  return dropped_;
}

TRowError TRowErrorList::Item(std::size_t index) const {
  std::lock_guard guard(lock_);
  // at() throws std::out_of_range for an index at or past the size. Another thread's Clear between
  // a caller's Count and this call can make a once-valid index fail.
  return items_.at(index);
}

std::vector<TRowError> TRowErrorList::Items() const {
  std::lock_guard guard(lock_);
  return items_;
}

}  // namespace kvt
