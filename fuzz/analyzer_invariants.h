#pragma once

// What must hold for any input an analyzer is given, however broken: every row has one value
// per column, its MySQL value text reads back as exactly those values, its log column decodes
// to as many lines as it claims (those a cut log's note says it left out included), what the
// rows store grows with the input and not faster, and no session outlives Analyze. Header-only,
// so that the fuzz targets and the regression test in kvt_core_tests check the very same things.

#include <cstdint>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/antispam_log_analyzer.h"
#include "core/antivirus_log_analyzer.h"
#include "core/date_time.h"
#include "core/log_analyzer.h"
#include "core/log_rows.h"
#include "core/log_text_codec.h"
#include "core/mysql_row_text.h"
#include "core/pop3_log_analyzer.h"
#include "core/row_sink.h"
#include "core/smtp_log_analyzer.h"

namespace kvt::fuzz {

// One literal of a MySQL value tuple as MySQL reads it.
struct TSQLLiteral {
  bool quoted = false;
  std::string text;  // the unescaped content of a quoted literal, or the bare token
};

// Reads text as "(" literal ("," literal)* ")". Inside quotes a backslash takes the next
// character literally and a doubled quote is one quote; the first other quote ends the literal.
// Gives an empty text when the whole text is one such tuple, otherwise what is wrong.
inline std::string ParseMySQLTuple(std::string_view text, std::vector<TSQLLiteral>& values) {
  values.clear();
  if (text.size() < 2 || text.front() != '(' || text.back() != ')') return "not enclosed in ( )";
  std::size_t i = 1;
  for (;;) {
    TSQLLiteral literal;
    if (i < text.size() && text[i] == '\'') {
      literal.quoted = true;
      ++i;
      for (;;) {
        if (i >= text.size()) return "quoted literal never ends";
        const char c = text[i];
        if (c == '\\') {
          if (i + 1 >= text.size()) return "backslash at the end";
          literal.text.push_back(text[i + 1]);
          i += 2;
        } else if (c == '\'') {
          if (i + 1 < text.size() && text[i + 1] == '\'') {
            literal.text.push_back('\'');
            i += 2;
          } else {
            ++i;
            break;
          }
        } else {
          literal.text.push_back(c);
          ++i;
        }
      }
    } else {
      const std::size_t end = text.find_first_of(",)'", i);
      if (end == std::string_view::npos) return "bare literal never ends";
      literal.text.assign(text.substr(i, end - i));
      i = end;
    }
    values.push_back(std::move(literal));
    if (i >= text.size()) return "tuple never ends";
    if (text[i] == ',') {
      ++i;
    } else if (text[i] == ')' && i + 1 == text.size()) {
      return {};
    } else {
      return "literal followed by '" + std::string(1, text[i]) + "' at " + std::to_string(i);
    }
  }
}

// A bare SQL number: optional minus, digits, optional fraction and exponent.
inline bool IsSQLNumber(std::string_view s) {
  std::size_t i = 0;
  auto digits = [&] {
    const std::size_t start = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    return i > start;
  };
  if (i < s.size() && s[i] == '-') ++i;
  if (!digits()) return false;
  if (i < s.size() && s[i] == '.') {
    ++i;
    if (!digits()) return false;
  }
  if (i < s.size() && s[i] == 'E') {
    ++i;
    if (i < s.size() && s[i] == '-') ++i;
    if (!digits()) return false;
  }
  return i == s.size();
}

// What a stored text reads back as: bytes below 0x20 become "?" on the way into SQL.
inline std::string AsStored(std::string_view raw) {
  std::string s(raw);
  for (char& c : s)
    if (static_cast<unsigned char>(c) < 0x20) c = '?';
  return s;
}

// Checks the literal that stands for one row value; width is the column width the text was cut
// to (0: not cut).
inline std::string CheckLiteral(const TRowValue& v, const TSQLLiteral& l, std::size_t width) {
  using K = TRowValue::Kind;
  const auto expect = [&](bool quoted, const std::string& text) -> std::string {
    if (l.quoted == quoted && l.text == text) return {};
    return std::string("reads back as ") + (l.quoted ? "'" : "") + l.text + (l.quoted ? "'" : "") +
           ", expected " + (quoted ? "'" : "") + text + (quoted ? "'" : "");
  };
  switch (v.kind) {
    case K::Null: return expect(false, "NULL");
    case K::Text: return expect(true, AsStored(width > 0 ? std::string_view(v.text).substr(0, width) : v.text));
    case K::Integer: return expect(false, std::to_string(v.integer));
    case K::QuotedInteger: return expect(true, std::to_string(v.integer));
    case K::Float:
      return !l.quoted && IsSQLNumber(l.text) ? std::string() : "float reads back as " + l.text;
    case K::Date:
      if (v.integer < EncodeDate(1, 1, 1) || v.integer > EncodeDate(9999, 12, 31))
        return "day out of range: " + std::to_string(v.integer);
      return expect(true, FormatDay(static_cast<TDay>(v.integer)));
    case K::Time:
      if (v.integer < 0 || v.integer >= kSecondsPerDay) return "time of day out of range: " + std::to_string(v.integer);
      return expect(true, FormatTimeOfDay(static_cast<int>(v.integer)));
    case K::Unassigned: return expect(true, "");
    case K::Log:
      if (!l.quoted) return "log reads back unquoted";
      try {
        if (DecodeLogText(l.text) != v.text) return "log text does not decode to the session's lines";
      } catch (const std::exception& e) {
        return std::string("log text does not decode: ") + e.what();
      }
      return {};
  }
  return "unknown value kind";
}

inline bool EndsWith(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// The MySQL value text of the row (cut to widths when given) read back literal by literal.
inline std::string CheckRowText(const TTableSpec& spec, const TRow& row, const std::vector<int>* widths) {
  const std::string rowText = MySQLRowText(row, widths);
  std::vector<TSQLLiteral> literals;
  if (std::string fault = ParseMySQLTuple(rowText, literals); !fault.empty())
    return "MySQL row text " + rowText + ": " + fault;
  if (literals.size() != row.size())
    return "MySQL row text " + rowText + " reads back as " + std::to_string(literals.size()) + " values";
  for (std::size_t i = 0; i < row.size(); ++i) {
    const std::size_t width = widths != nullptr && (*widths)[i] > 0 ? std::size_t((*widths)[i]) : 0;
    if (std::string fault = CheckLiteral(row[i], literals[i], width); !fault.empty())
      return spec.columns[i] + " " + fault;
  }
  return {};
}

// Gives an empty text when the row is well-formed, otherwise the first fault found.
inline std::string CheckRow(const TTableSpec& spec, const TRow& row) {
  if (row.size() != spec.columns.size())
    return "row has " + std::to_string(row.size()) + " values for " + std::to_string(spec.columns.size()) + " columns";

  if (std::string fault = CheckRowText(spec, row, nullptr); !fault.empty()) return fault;
  // Cut to narrow columns (as for a table with short text columns), escaping must still hold.
  std::vector<int> widths;
  for (std::size_t i = 0; i < row.size(); ++i) widths.push_back(static_cast<int>(i % 4));
  if (std::string fault = CheckRowText(spec, row, &widths); !fault.empty()) return "with widths: " + fault;

  // The stored log lines: there are as many as the row counts.
  const TRowValue* log = nullptr;
  const TRowValue* logRows = nullptr;
  for (std::size_t i = 0; i < spec.columns.size(); ++i) {
    if (EndsWith(spec.columns[i], "_LogRows")) logRows = &row[i];
    if (EndsWith(spec.columns[i], "_Log")) log = &row[i];
  }
  if (log == nullptr || logRows == nullptr) return "no log columns";
  std::string lines;
  if (log->kind == TRowValue::Kind::Log) {
    lines = log->text;
  } else if (log->kind == TRowValue::Kind::Text) {
    try {
      lines = DecodeLogText(log->text);
    } catch (const std::exception& e) {
      return std::string("log column does not decode: ") + e.what();
    }
  } else {
    return {};  // details not saved
  }
  // A cut log holds one note in place of the lines it left out.
  std::int64_t count = 0;
  int notes = 0;
  for (std::size_t start = 0; !lines.empty();) {
    const std::size_t end = lines.find("\r\n", start);
    const std::string_view line =
        std::string_view(lines).substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (const std::int64_t leftOut = TLogRows::LinesLeftOut(line); leftOut >= 0) {
      count += leftOut;
      ++notes;
    } else {
      ++count;
    }
    if (end == std::string::npos) break;
    start = end + 2;
  }
  if (notes > 1) return "log column holds " + std::to_string(notes) + " notes of lines left out";
  if (count != logRows->integer)
    return "log column holds " + std::to_string(count) + " lines, LogRows says " + std::to_string(logRows->integer);
  return {};
}

// What a row stores: the bytes of its texts and its log, 8 for any other value.
inline std::uint64_t StoredBytes(const TRow& row) {
  std::uint64_t bytes = 0;
  for (std::size_t i = 0; i < row.size(); ++i)
    bytes += row[i].kind == TRowValue::Kind::Text || row[i].kind == TRowValue::Kind::Log ? row[i].text.size() : 8;
  return bytes;
}

// An import stores at most this many bytes per byte it reads (and a little more for a tiny file).
// A row per line of 20 bytes at least, each with its texts cut to their columns (TRow::kMaxText),
// a log of the connection's opening, a note and its own lines once the connection is long, and
// the whole connection while it is short (TLogRows) stays below it; a row that carries every
// line of its connection so far does not, once the connection has a few hundred lines.
inline constexpr std::uint64_t kStoredBytesPerInputByte = 320;
inline constexpr std::uint64_t kStoredBytesSlack = 64 * 1024;

// Checks every row as it arrives and keeps only the faults.
class TCheckingRowSink : public TRowSink {
 public:
  void begin(const TTableSpec& spec) override {
    spec_ = &spec;
    ++begins;
  }
  void store(const TRow& row) override {
    ++rows;
    if (spec_ == nullptr) {
      faults.push_back("row stored before begin");
      return;
    }
    if (std::string fault = CheckRow(*spec_, row); !fault.empty() && faults.size() < 10)
      faults.push_back("row " + std::to_string(rows) + ": " + fault);
    storedBytes += StoredBytes(row);
  }
  void finish() override { ++finishes; }
  std::int64_t rowsStored() const override { return rows; }

  std::vector<std::string> faults;
  std::int64_t rows = 0;
  std::uint64_t storedBytes = 0;
  int begins = 0;
  int finishes = 0;

 private:
  const TTableSpec* spec_ = nullptr;
};

inline std::unique_ptr<TLogAnalyzer> MakeAnalyzer(TLogType type, TRowSink& sink) {
  switch (type) {
    case ltSMTP: return std::make_unique<TSMTPLogAnalyzer>(sink);
    case ltPOP3: return std::make_unique<TPOP3LogAnalyzer>(sink);
    case ltAntiSpam: return std::make_unique<TAntiSpamLogAnalyzer>(sink);
    case ltAntiVirus: return std::make_unique<TAntiVirusLogAnalyzer>(sink);
  }
  return nullptr;
}

// Runs the analyzer of a type over a file the way an import does and gives every broken
// invariant (empty when all hold). The server name carries a quote and a backslash so that
// escaping is exercised on every row.
inline std::vector<std::string> AnalyzeAndCheck(TLogType type, const std::string& fileName) {
  TCheckingRowSink sink;
  std::unique_ptr<TLogAnalyzer> analyzer = MakeAnalyzer(type, sink);
  analyzer->ServerName = "mail'\\srv";
  analyzer->LogDate = EncodeDate(2007, 1, 31);
  bool complete = false;
  try {
    complete = analyzer->Analyze(fileName);
  } catch (const std::exception& e) {
    // The file is readable and the sink never fails: nothing may escape.
    sink.faults.push_back(std::string("Analyze threw: ") + e.what());
  }
  if (!complete && sink.faults.empty()) sink.faults.push_back("Analyze did not complete");
  if (!analyzer->Sessions().empty())
    sink.faults.push_back(std::to_string(analyzer->Sessions().size()) + " sessions survived Analyze");
  if (sink.begins != 1 || sink.finishes != 1)
    sink.faults.push_back("begin/finish called " + std::to_string(sink.begins) + "/" + std::to_string(sink.finishes) +
                          " times");
  std::error_code error;
  const std::uint64_t inputBytes = std::filesystem::file_size(fileName, error);
  if (!error && sink.storedBytes > kStoredBytesPerInputByte * inputBytes + kStoredBytesSlack)
    sink.faults.push_back("rows store " + std::to_string(sink.storedBytes) + " bytes for " +
                          std::to_string(inputBytes) + " bytes read (more than " +
                          std::to_string(kStoredBytesPerInputByte) + " a byte)");
  return std::move(sink.faults);
}

}  // namespace kvt::fuzz
