/*
 * Formats values as SQL literal text: dates per SQL dialect, one-letter flags, doubles in a fixed
 * decimal form and strings escaped for quoting. FloatToSQL rounds once to 15 significant digits
 * with to_chars and then places the point itself, so its output does not depend on the locale.
 */
#include "core/value_encoders.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace kvt {

std::string DateLiteral(TDay day, TSQLSyntax syntax) {
  const TYearMonthDay d = DecodeDate(day);
  char buf[32];
  switch (syntax) {
    case ssMySQL:
    case ssSQLite: std::snprintf(buf, sizeof buf, "'%04d-%02d-%02d'", d.year, d.month, d.day); break;
    case ssMSAccess: std::snprintf(buf, sizeof buf, "#%02d-%02d-%04d#", d.month, d.day, d.year); break;
    // The connection runs SET DATEFORMAT DMY, so day first; "/" is this platform's date separator.
    case ssMSSQLServer: std::snprintf(buf, sizeof buf, "'%02d/%02d/%04d'", d.day, d.month, d.year); break;
    default: return {};
  }
  return buf;
}

const char* FSNFlag(int state) {
  switch (state) {
    case 1: return "F";
    case 2: return "S";
    default: return "N";
  }
}

const char* YNFlag(bool b) { return b ? "Y" : "N"; }

std::string FloatToSQL(double x) {
  // -0.0 also compares equal to zero and gives "0".
  if (x == 0) return "0";
  if (std::isnan(x)) return "NAN";
  if (std::isinf(x)) return x < 0 ? "-INF" : "INF";

  // 15 significant digits, rounded once: "d.dddddddddddddde[+-]xx".
  char sci[40];
  // Precision 14 after the point gives 15 significant digits: 0.95 becomes "9.50000000000000e-01".
  const auto [sciEnd, ec] = std::to_chars(sci, sci + sizeof sci, std::fabs(x), std::chars_format::scientific, 14);
  const std::string_view text(sci, static_cast<std::size_t>(sciEnd - sci));
  const std::size_t e = text.find('e');
  int exponent = 0;
  // from_chars refuses "+", so the exponent's sign is skipped when it is "+".
  std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(), exponent);
  std::string digits;
  digits.push_back(text[0]);
  // The mantissa digits without the point, then stripped of trailing zeros: 0.95 leaves "95" with
  // exponent -1, written below as "0.95"; 12 leaves "12" with exponent 1 and two integer digits,
  // written as "12".
  digits.append(text.substr(2, e - 2));
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  std::string result = x < 0 ? "-" : "";
  // Example: 1e-6 has exponent -6 and gives "1E-6"; 1234.5 gives digits "12345" with four integer
  // digits, written as "1234.5".
  if (exponent < -5 || exponent >= 15) {
    result.push_back(digits[0]);
    if (digits.size() > 1) result.append(".").append(digits, 1);
    result.append("E").append(std::to_string(exponent));
  } else if (exponent < 0) {
    result.append("0.").append(static_cast<std::size_t>(-exponent - 1), '0').append(digits);
  } else {
    const std::size_t integerDigits = static_cast<std::size_t>(exponent) + 1;
    if (digits.size() <= integerDigits) {
      result.append(digits).append(integerDigits - digits.size(), '0');
    } else {
      result.append(digits, 0, integerDigits).append(".").append(digits, integerDigits);
    }
  }
  return result;
}

std::string SQLEscape(std::string_view text) {
  std::string result;
  AppendSQLEscaped(result, text);
  return result;
}

void AppendSQLEscaped(std::string& out, std::string_view text) {
  out.reserve(out.size() + text.size());
  std::size_t plainStart = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // Bytes from 0x80 up count as plain because c is unsigned; runs of plain bytes are copied with
    // one append each.
    if (c >= 0x20 && c != '\'' && c != '\\') continue;
    out.append(text, plainStart, i - plainStart);
    if (c < 0x20) {
      out.push_back('?');
    } else {
      out.push_back(static_cast<char>(c));
      out.push_back(static_cast<char>(c));
    }
    plainStart = i + 1;
  }
  out.append(text, plainStart);
}

}  // namespace kvt
