#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace kvt {

// The pending "(...)" value texts of a MySQL multi-row INSERT and their total length.
class TSQLPostStrings {
 public:
  void Add(std::string text) {
    TotalLength += text.size();
    items_.push_back(std::move(text));
  }
  void Clear() {
    items_.clear();
    TotalLength = 0;
  }
  std::size_t Count() const { return items_.size(); }
  const std::string& operator[](std::size_t i) const { return items_[i]; }
  // All texts joined by "," (empty for an empty list).
  std::string JoinedText() const;
  // Appends the joined texts to out (saves one copy of a megabyte text per batch).
  void AppendJoinedTo(std::string& out) const;

  std::size_t TotalLength = 0;

 private:
  std::vector<std::string> items_;
};

}  // namespace kvt
