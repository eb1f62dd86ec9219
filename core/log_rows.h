#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kvt {

// The numbered copies of a session's lines ("<line number right-aligned in 10> <line>").
// They are only ever used joined by CR LF (the stored log text), so they are kept that way.
class TLogRows {
 public:
  void Add(std::int64_t lineNo, std::string_view line);
  int Count() const { return count_; }
  // All lines joined by CR LF, without a final CR LF.
  const std::string& Text() const { return text_; }
  std::vector<std::string> Lines() const;

 private:
  std::string text_;
  int count_ = 0;
};

}  // namespace kvt
