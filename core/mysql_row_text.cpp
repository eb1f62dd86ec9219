/*
 * Writes a row as a MySQL value tuple, choosing each value's literal form by its kind; only text
 * values are escaped and cut to their column's width, and only log values are compressed and
 * Base64-encoded on the way.
 */
#include "core/mysql_row_text.h"

#include <charconv>

#include "core/log_text_codec.h"
#include "core/value_encoders.h"

namespace kvt {

namespace {
void appendNumber(std::string& out, std::int64_t n) {
  // 24 bytes hold any 64-bit integer in decimal, sign included, so to_chars always has room.
  char buf[24];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, n);
  out.append(buf, end);
}
}  // namespace

void AppendMySQLRowText(std::string& out, const TRow& row, const std::vector<int>* widths) {
  out.push_back('(');
  for (std::size_t i = 0; i < row.size(); ++i) {
    if (i > 0) out.push_back(',');
    const TRowValue& v = row[i];
    switch (v.kind) {
      case TRowValue::Kind::Null: out += "NULL"; break;
      case TRowValue::Kind::Text:
        out.push_back('\'');
        // The cut counts bytes of the raw text before escaping, so characters added by escaping do
        // not count against the width; a width of 0, or a column past the end of widths, leaves
        // the text whole.
        AppendSQLEscaped(out, widths && i < widths->size() && (*widths)[i] > 0
                                  ? std::string_view(v.text).substr(0, std::size_t((*widths)[i]))
                                  : std::string_view(v.text));
        out.push_back('\'');
        break;
      case TRowValue::Kind::Integer: appendNumber(out, v.integer); break;
      case TRowValue::Kind::QuotedInteger:
        out.push_back('\'');
        appendNumber(out, v.integer);
        out.push_back('\'');
        break;
      case TRowValue::Kind::Float: out += FloatToSQL(v.real); break;
      case TRowValue::Kind::Date: out += DateLiteral(static_cast<TDay>(v.integer), ssMySQL); break;
      case TRowValue::Kind::Time:
        out.push_back('\'');
        out += FormatTimeOfDay(static_cast<int>(v.integer));
        out.push_back('\'');
        break;
      case TRowValue::Kind::Unassigned: out += "''"; break;
      case TRowValue::Kind::Log: {
        // Base64 needs no escaping. One encoder per thread keeps its deflate stream.
        thread_local TLogTextEncoder encoder;
        out.push_back('\'');
        // Encode's result lives inside the encoder and is appended at once, before another log
        // value on this thread can overwrite it.
        out += encoder.Encode(v.text);
        out.push_back('\'');
        break;
      }
    }
  }
  out.push_back(')');
}

std::string MySQLRowText(const TRow& row, const std::vector<int>* widths) {
  std::string out;
  AppendMySQLRowText(out, row, widths);
  return out;
}

}  // namespace kvt
