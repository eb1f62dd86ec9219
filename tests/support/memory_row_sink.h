#pragma once

#include <string>
#include <vector>

#include "core/log_text_codec.h"
#include "core/mysql_row_text.h"
#include "core/row_sink.h"

namespace kvt::testing {

// Keeps every stored row in memory, for analyzer tests that look at values without a database.
class TMemoryRowSink : public TRowSink {
 public:
  void begin(const TTableSpec& spec) override {
    spec_ = spec;
    ++begins;
  }
  void store(const TRow& row) override {
    std::vector<TRowValue> copy;
    for (std::size_t i = 0; i < row.size(); ++i) {
      copy.push_back(row[i]);
      // Kept as a database would hold it: the stored log text.
      if (row[i].kind == TRowValue::Kind::Log) {
        copy.back().kind = TRowValue::Kind::Text;
        copy.back().text = encoder_.Encode(row[i].text);
      }
    }
    rows.push_back(std::move(copy));
  }
  void finish() override { ++finishes; }
  std::int64_t rowsStored() const override { return static_cast<std::int64_t>(rows.size()); }
  std::size_t maxLogTextSize() const override { return maxLogText; }

  // The value of a column by name in row i.
  const TRowValue& value(std::size_t i, const std::string& column) const {
    for (std::size_t c = 0; c < spec_.columns.size(); ++c)
      if (spec_.columns[c] == column) return rows.at(i).at(c);
    throw std::out_of_range("no column " + column);
  }

  std::vector<std::vector<TRowValue>> rows;
  std::size_t maxLogText = kMaxLogTextSize;  // as a column that keeps less would say
  int begins = 0;
  int finishes = 0;

 private:
  TTableSpec spec_;
  TLogTextEncoder encoder_;
};

// Stored values back as a row (to build its MySQL value text).
inline TRow RowOf(const std::vector<TRowValue>& values) {
  TRow row;
  for (const TRowValue& v : values) {
    switch (v.kind) {
      case TRowValue::Kind::Null: row.addNull(); break;
      case TRowValue::Kind::Text: row.addText(v.text); break;
      case TRowValue::Kind::Integer: row.addInteger(v.integer); break;
      case TRowValue::Kind::QuotedInteger: row.addQuotedInteger(v.integer); break;
      case TRowValue::Kind::Float: row.addFloat(v.real); break;
      case TRowValue::Kind::Date: row.addDate(static_cast<TDay>(v.integer)); break;
      case TRowValue::Kind::Time: row.addTime(static_cast<int>(v.integer)); break;
      case TRowValue::Kind::Unassigned: row.addUnassigned(); break;
      case TRowValue::Kind::Log: row.addLog(v.text); break;
    }
  }
  return row;
}

// One value as the MySQL row text writes it ('text', bare number, date literal, ...).
inline std::string Literal(const TRowValue& value) {
  const std::string text = MySQLRowText(RowOf({value}));
  return text.substr(1, text.size() - 2);
}

// A stored value as tests compare it: texts as they are, days "yyyy-mm-dd", times "hh:nn:ss".
inline std::string Show(const TRowValue& v) {
  switch (v.kind) {
    case TRowValue::Kind::Text:
    case TRowValue::Kind::Log: return v.text;
    case TRowValue::Kind::Integer:
    case TRowValue::Kind::QuotedInteger: return std::to_string(v.integer);
    case TRowValue::Kind::Date: return FormatDay(static_cast<TDay>(v.integer));
    case TRowValue::Kind::Time: return FormatTimeOfDay(static_cast<int>(v.integer));
    case TRowValue::Kind::Null: return "NULL";
    case TRowValue::Kind::Float: return std::to_string(v.real);
    case TRowValue::Kind::Unassigned: return "<unassigned>";
  }
  return {};
}

}  // namespace kvt::testing
