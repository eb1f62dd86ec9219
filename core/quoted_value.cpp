#include "core/quoted_value.h"

namespace kvt {

std::string QuotedValue(std::string_view text) {
  std::size_t length = text.size();
  const bool cut = length > kQuotedValueLimit;
  if (cut) {
    length = kQuotedValueLimit;
    // Back to the first byte of the character the limit falls in.
    while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
  }
  std::string shown(text.substr(0, length));
  for (char& c : shown) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) c = '?';
  }
  if (cut) shown += "...";
  return shown;
}

}  // namespace kvt
