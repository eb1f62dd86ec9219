#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/date_time.h"
#include "core/log_types.h"

namespace kvt {

// One column value of an analyzer row. The kind says how each storage path writes it: the MySQL
// batch path needs the exact value text (quoted or bare), the prepared-insert path binds a typed
// value. Texts are the raw bytes of the log (read as Latin-1 by db/); escaping is the business of
// the MySQL path alone.
struct TRowValue {
  enum class Kind : std::uint8_t {
    Null,           // NULL in every path
    Text,           // 'text' / bound text
    Integer,        // bare number / bound integer
    QuotedInteger,  // 'number' in the MySQL text, bound integer otherwise
    Float,          // bare FloatToSQL text / bound double
    Date,           // DateLiteral / bound day  (integer = day number)
    Time,           // 'hh:nn:ss' / bound time of day (integer = seconds of the day)
    Unassigned,     // '' in the MySQL text; NULL when bound (what an unassigned log column holds)
    Log,            // a session's lines joined by CR LF; stored as EncodeLogText of them
  };
  Kind kind = Kind::Null;
  std::string text;
  std::int64_t integer = 0;
  double real = 0;
};

// A row in INSERT column order. Reused from row to row so its strings keep their capacity.
class TRow {
 public:
  // No text column is wider (varchar(255)): a text of a session that stores many rows is cut to
  // it, so that a long line is not copied whole into every row of its connection.
  static constexpr std::size_t kMaxText = 255;

  void clear() { used_ = 0; }
  std::size_t size() const { return used_; }
  const TRowValue& operator[](std::size_t i) const { return values_[i]; }
  TRowValue& at(std::size_t i) { return values_[i]; }

  void addNull() { next(TRowValue::Kind::Null); }
  void addText(std::string_view text) { next(TRowValue::Kind::Text).text.assign(text); }
  void addInteger(std::int64_t value) { next(TRowValue::Kind::Integer).integer = value; }
  void addQuotedInteger(std::int64_t value) { next(TRowValue::Kind::QuotedInteger).integer = value; }
  void addFloat(double value) { next(TRowValue::Kind::Float).real = value; }
  void addDate(TDay day) { next(TRowValue::Kind::Date).integer = day; }
  void addTime(int secondsOfDay) { next(TRowValue::Kind::Time).integer = secondsOfDay; }
  void addUnassigned() { next(TRowValue::Kind::Unassigned); }
  // The stored log text. Compressing it is most of the cost of an import with details, so the
  // sinks do it where it can overlap with decoding.
  void addLog(std::string_view joinedLines) { next(TRowValue::Kind::Log).text.assign(joinedLines); }

 private:
  TRowValue& next(TRowValue::Kind kind) {
    if (used_ == values_.size()) values_.emplace_back();
    TRowValue& v = values_[used_++];
    v.kind = kind;
    return v;
  }
  std::vector<TRowValue> values_;
  std::size_t used_ = 0;
};

// How the MySQL path batches rows of one table.
struct TBatchRule {
  std::size_t maxTextLength = 1000000;  // send once the pending texts exceed this many characters
  std::size_t maxRows = 0;              // when not 0: send once more than this many rows are pending
  bool async = false;                   // execute the batch without waiting (at most one in flight)
};

// Everything a row sink needs to know about an analyzer's table.
struct TTableSpec {
  TLogType logType = ltSMTP;
  std::string table;
  std::string columnQuery;           // "SELECT <columns> FROM <table> WHERE 1=0": proves the columns
  std::string insertHead;            // MySQL: "INSERT LOW_PRIORITY INTO <table>(<columns>)VALUES "
  std::vector<std::string> columns;  // in row order, for the prepared insert
  TBatchRule batch;
};

}  // namespace kvt
