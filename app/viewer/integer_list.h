#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace kvt {

// Integers kept in ascending order (line numbers of a log window). Add allows duplicates.
class TIntegerList {
 public:
  void Add(std::int64_t value) { values_.insert(std::upper_bound(values_.begin(), values_.end(), value), value); }
  // Position of value by bisection, or -1.
  int IndexOf(std::int64_t value) const {
    const auto found = std::lower_bound(values_.begin(), values_.end(), value);
    return found != values_.end() && *found == value ? int(found - values_.begin()) : -1;
  }
  bool Contains(std::int64_t value) const { return IndexOf(value) >= 0; }
  void Delete(int index) { values_.erase(values_.begin() + index); }
  // Removes value when present, adds it otherwise; true when it is now in the list.
  bool Toggle(std::int64_t value) {
    const int index = IndexOf(value);
    if (index >= 0) {
      Delete(index);
      return false;
    }
    Add(value);
    return true;
  }
  int Count() const { return int(values_.size()); }
  std::int64_t operator[](int index) const { return values_[std::size_t(index)]; }
  const std::vector<std::int64_t>& Values() const { return values_; }

 private:
  std::vector<std::int64_t> values_;
};

}  // namespace kvt
