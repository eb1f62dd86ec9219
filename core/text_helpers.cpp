/*
 * Helpers for the log line grammars: trimming, consuming tokens from the front of a string_view,
 * splitting mail addresses, ASCII case work and number conversions. The consuming helpers advance
 * the caller's view in place, so a grammar calls them in field order and each call sees only what
 * earlier calls left. The converters require the whole text to be a number and throw
 * TConversionError otherwise, while LeadingNumber reads digits leniently.
 */
#include "core/text_helpers.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "core/kvt_error.h"

namespace kvt {

namespace {

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

char UpperChar(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
char LowerChar(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (LowerChar(a[i]) != LowerChar(b[i])) return false;
  return true;
}

std::string_view WithoutPlus(std::string_view s) { return !s.empty() && s.front() == '+' ? s.substr(1) : s; }
std::string_view WithoutSign(std::string_view s) {
  return !s.empty() && (s.front() == '+' || s.front() == '-') ? s.substr(1) : s;
}

[[noreturn]] void ThrowNotInteger(std::string_view s) {
  throw TConversionError("'" + std::string(s) + "' is not a valid integer value");
}

}  // namespace

std::string_view Trim(std::string_view s) {
  std::size_t begin = 0;
  std::size_t end = s.size();
  while (begin < end && IsBlank(s[begin])) ++begin;
  while (end > begin && IsBlank(s[end - 1])) --end;
  return s.substr(begin, end - begin);
}

std::string_view TrimLeft(std::string_view s) {
  std::size_t begin = 0;
  while (begin < s.size() && IsBlank(s[begin])) ++begin;
  return s.substr(begin);
}

// Example: s = "31 Jan 2007" with sep " " gives "31" and leaves s = "Jan 2007"; only the token is
// trimmed, not what stays in s.
std::string_view ExtractToken(std::string_view& s, std::string_view sep) {
  const std::size_t pos = s.find(sep);
  if (pos == std::string_view::npos) return {};
  const std::string_view token = Trim(s.substr(0, pos));
  s.remove_prefix(pos + sep.size());
  return token;
}

std::string_view CutPrefix(std::string_view& s, std::size_t n) {
  const std::string_view prefix = s.substr(0, n);
  s.remove_prefix(prefix.size());
  return prefix;
}

void SkipThrough(std::string_view& s, std::string_view sep) {
  const std::size_t pos = s.find(sep);
  if (pos != std::string_view::npos) s.remove_prefix(pos + sep.size());
}

void ParseAddress(TMailAddress& address, std::string_view& s, std::string_view& rest) {
  // closing: the delimiter that ends the address ("'" or ">"), or s.size() at the end of the text.
  std::size_t closing = s.find_first_of("<'");
  std::string_view text;
  if (closing != std::string_view::npos && s[closing] == '<') {
    const std::size_t start = closing + 1;
    closing = s.find_first_of(">'", start);
    if (closing == std::string_view::npos) closing = s.size();
    text = s.substr(start, closing - start);
  } else if (closing == std::string_view::npos) {
    closing = s.size();
  }
  SplitAddress(text, address);
  // For "<@>" SplitAddress leaves both parts empty because the "@" is at position 0, so the
  // account is set to "@" here, which keeps it distinct from "<>".
  if (address.Account.empty() && address.Domain.empty() && s.find("<@>") != std::string_view::npos)
    address.Account = "@";
  address.IsNull = false;
  // The grammar expects a blank after the address: rest keeps it, s starts after it.
  rest = s.substr(std::min(closing + 1, s.size()));
  s.remove_prefix(std::min(closing + 2, s.size()));
}

void SplitAddress(std::string_view text, TMailAddress& address) {
  // The last "@" splits, so "@r1,@r2:user@dom" gives Domain "dom" and, after the route's last ":",
  // Account "user"; without any "@" Domain keeps its old value and no route is removed.
  const std::size_t at = text.rfind('@');
  if (at != std::string_view::npos) {
    address.Domain = LowerCase(text.substr(at + 1));
    text = text.substr(0, at);
    // A source route ("@relay1,@relay2:user@domain") names relay hosts before the mailbox; only
    // the mailbox after the route's ":" is the account.
    const std::size_t colon = text.rfind(':');
    if (colon != std::string_view::npos) text.remove_prefix(colon + 1);
  }
  address.Account = LowerCase(text);
}

std::string UpperCase(std::string_view s) {
  std::string result(s);
  for (char& c : result) c = UpperChar(c);
  return result;
}

std::string LowerCase(std::string_view s) {
  std::string result(s);
  LowerCaseInPlace(result);
  return result;
}

void LowerCaseInPlace(std::string& s) {
  for (char& c : s) c = LowerChar(c);
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && EqualNoCase(s.substr(0, prefix.size()), prefix);
}

bool ContainsNoCase(std::string_view s, std::string_view needle) {
  if (needle.empty()) return true;
  for (std::size_t i = 0; i + needle.size() <= s.size(); ++i)
    if (EqualNoCase(s.substr(i, needle.size()), needle)) return true;
  return false;
}

// from is 1-based and what is compared unchanged, so it must already be upper case; example: s =
// "abcd", from 2, what "BC" is true, while from 0 is false.
bool UpperAt(std::string_view s, std::size_t from, std::string_view what) {
  if (from < 1 || from - 1 + what.size() > s.size()) return false;
  for (std::size_t i = 0; i < what.size(); ++i)
    if (UpperChar(s[from - 1 + i]) != what[i]) return false;
  return true;
}

bool TryStrToInt(std::string_view s, std::int64_t& value) {
  // from_chars takes "-" but not "+"; one sign at most, followed by a digit.
  const std::string_view digits = WithoutPlus(s);
  const std::string_view unsignedPart = WithoutSign(s);
  // The character after at most one sign must be a digit, rejecting "", "+-5", "--5" and leading
  // blanks; trailing text or a value beyond int64 fails the from_chars check, and value stays
  // untouched.
  if (unsignedPart.empty() || unsignedPart.front() < '0' || unsignedPart.front() > '9') return false;
  std::int64_t result = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), result);
  if (ec != std::errc() || end != digits.data() + digits.size()) return false;
  value = result;
  return true;
}

std::int64_t StrToInt(std::string_view s) {
  std::int64_t value = 0;
  if (!TryStrToInt(s, value)) ThrowNotInteger(s);
  return value;
}

std::uint32_t HexToInt(std::string_view s) {
  std::uint32_t value = 0;
  // Unsigned from_chars takes no sign; overflow of 32 bits is an error.
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, 16);
  // A "0x" prefix stops from_chars at the "x", so it fails the end check and throws.
  if (s.empty() || ec != std::errc() || end != s.data() + s.size()) ThrowNotInteger(s);
  return value;
}

double StrToFloat(std::string_view s) {
  const std::string_view number = WithoutPlus(s);
  const std::string_view unsignedPart = WithoutSign(s);
  double value = 0;
  // A leading "." is accepted, so ".5" parses, while "inf" and "nan" fail here because they start
  // with a letter; infinite results are refused as well.
  const bool startsLikeNumber = !unsignedPart.empty() && (unsignedPart.front() == '.' ||
                                                          (unsignedPart.front() >= '0' && unsignedPart.front() <= '9'));
  const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (!startsLikeNumber || ec != std::errc() || end != number.data() + number.size() || !std::isfinite(value))
    throw TConversionError("'" + std::string(s) + "' is not a valid floating point value");
  return value;
}

std::int64_t LeadingNumber(std::string_view s) {
  std::int64_t value = 0;
  for (char c : s) {
    // Saturates instead of overflowing: with value 922337203685477580 the digit 8 would pass
    // INT64_MAX, so INT64_MAX is returned, while 7 still fits exactly.
    if (c < '0' || c > '9') break;
    if (value > (std::numeric_limits<std::int64_t>::max() - (c - '0')) / 10)
      return std::numeric_limits<std::int64_t>::max();
    value = value * 10 + (c - '0');
  }
  return value;
}

std::string ThreadIDToHex(std::uint32_t threadID) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string result(8, '0');
  // Fills from the last position, shifting out four bits per step, so 0x1A gives "0000001A".
  for (int i = 7; i >= 0; --i, threadID >>= 4) result[static_cast<std::size_t>(i)] = kDigits[threadID & 0xF];
  return result;
}

}  // namespace kvt
