#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kvt {

// The most bytes of a value a message quotes.
constexpr std::size_t kQuotedValueLimit = 200;

// A value (a file name, a folder, a line) as a message quotes it: control bytes as "?", and cut
// after kQuotedValueLimit bytes (never inside a UTF-8 character) with "...", so a huge value
// never makes a huge line on the console or in the activity log. Other bytes stay as they are.
std::string QuotedValue(std::string_view text);

}  // namespace kvt
