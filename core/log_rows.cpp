#include "core/log_rows.h"

#include <charconv>

namespace kvt {

void TLogRows::Add(std::int64_t lineNo, std::string_view line) {
  char digits[24];
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, lineNo);
  const std::size_t width = static_cast<std::size_t>(end - digits);
  if (count_ > 0) text_.append("\r\n");
  if (width < 10) text_.append(10 - width, ' ');
  text_.append(digits, width);
  text_.push_back(' ');
  text_.append(line);
  ++count_;
}

std::vector<std::string> TLogRows::Lines() const {
  std::vector<std::string> lines;
  if (count_ == 0) return lines;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text_.find("\r\n", start);
    lines.emplace_back(text_.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 2;
  }
  return lines;
}

}  // namespace kvt
