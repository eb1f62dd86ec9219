#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kvt {

// A mail address as the analyzers keep it: lower-cased parts, and whether one was seen at all.
struct TMailAddress {
  std::string Account;
  std::string Domain;
  bool IsNull = true;

  void Clear() {
    Account.clear();
    Domain.clear();
    IsNull = true;
  }
};

// The line grammars work on a view that they consume from the front: "deletes from s" below
// means the view advances. No helper allocates.

// Trims characters <= ' ' at both ends / at the start.
std::string_view Trim(std::string_view s);
std::string_view TrimLeft(std::string_view s);

// Finds the first sep in s; returns the trimmed text before it and deletes from s everything up
// to and including sep. When sep does not occur the result is empty and s is unchanged.
std::string_view ExtractToken(std::string_view& s, std::string_view sep);
// Returns the first n characters of s (fewer if s is shorter) and deletes them from s.
std::string_view CutPrefix(std::string_view& s, std::size_t n);
// Deletes from s everything up to and including the first sep; unchanged when sep is missing.
void SkipThrough(std::string_view& s, std::string_view sep);

// Reads the address at the start of s ("<account@domain>", "<>", "<@>", or none) into address
// (IsNull becomes false). rest receives s from the character after the closing delimiter, and s
// loses everything up to and including the character after that delimiter.
void ParseAddress(TMailAddress& address, std::string_view& s, std::string_view& rest);
// Domain := lower-cased text after the last "@" (kept when there is none); Account := the
// lower-cased rest. A source route ("@relay1,@relay2:user@domain") is dropped up to its ":".
void SplitAddress(std::string_view text, TMailAddress& address);

// ASCII case helpers; bytes above 0x7F are left alone (the logs carry no character set).
std::string UpperCase(std::string_view s);
std::string LowerCase(std::string_view s);
void LowerCaseInPlace(std::string& s);
// True when s starts with prefix, compared without regard to ASCII case.
bool StartsWithNoCase(std::string_view s, std::string_view prefix);
// Case-insensitive substring test (ASCII).
bool ContainsNoCase(std::string_view s, std::string_view needle);
// The characters from..to (1-based, inclusive) of s, upper-cased, compared with what; false when
// s is too short.
bool UpperAt(std::string_view s, std::size_t from, std::string_view what);

// Decimal and hexadecimal integers: the whole text must be a number (an optional sign for
// decimal), otherwise TConversionError "'<text>' is not a valid integer value". No locale.
std::int64_t StrToInt(std::string_view s);
bool TryStrToInt(std::string_view s, std::int64_t& value);
std::uint32_t HexToInt(std::string_view s);
// A decimal number with "." as separator, whatever the locale; TConversionError
// "'<text>' is not a valid floating point value" otherwise.
double StrToFloat(std::string_view s);
// The leading decimal digits of s as a number (0 when there are none).
std::int64_t LeadingNumber(std::string_view s);

// "%08X" of a thread number.
std::string ThreadIDToHex(std::uint32_t threadID);

}  // namespace kvt
