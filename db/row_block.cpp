/*
 * Builds and reads TRowBlock. Append checks each row's width against the block's first row, then
 * appendCells turns every value into a cell. Texts are cut to their column width and copied into
 * texts_ as UTF-8, and raw log lines are copied into logs_. A value that throws rolls every buffer
 * back to its size before the row. SplitForEncoding sizes encoded_, EncodeLogs moves log cells
 * into those per-part buffers, and Value turns a cell back into the QVariant Qt's drivers bind.
 */
#include "db/row_block.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <algorithm>
#include <limits>

#include "core/date_time.h"
#include "core/kvt_error.h"
#include "core/log_text_codec.h"

namespace kvt {

namespace {

// ORs every byte together so that a single test of the high bit tells whether any byte is 0x80 or
// above; an empty view counts as ASCII.
bool isAscii(std::string_view bytes) {
  unsigned char any = 0;
  for (const char c : bytes) any |= static_cast<unsigned char>(c);
  return any < 0x80;
}

// Latin-1 to UTF-8: one byte as it is below 0x80, two bytes above.
void appendUtf8(std::string& out, std::string_view latin1) {
  // An all-ASCII text is already UTF-8 and is appended in one call.
  if (isAscii(latin1)) {
    out.append(latin1);
    return;
  }
  for (const char c : latin1) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      out.push_back(c);
    } else {
      // For example, 0xE9 gives 0xC0|3 = 0xC3 and 0x80|0x29 = 0xA9, so the one byte becomes C3 A9.
      out.push_back(static_cast<char>(0xC0 | (byte >> 6)));
      out.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
    }
  }
}

}  // namespace

void TRowBlock::appendText(std::string_view latin1, int width) {
  // Latin-1 has one byte per character, so cutting before the conversion keeps whole characters.
  if (width > 0 && latin1.size() > std::size_t(width)) latin1 = latin1.substr(0, std::size_t(width));
  // Each byte can grow to two in UTF-8, so half the uint32 range keeps cell.size from overflowing.
  if (latin1.size() > std::numeric_limits<std::uint32_t>::max() / 2) throw TError("A value is too long to store.");
  TCell cell;
  cell.kind = TRowValue::Kind::Text;
  cell.offset = texts_.size();
  appendUtf8(texts_, latin1);
  cell.size = static_cast<std::uint32_t>(texts_.size() - cell.offset);
  cells_.push_back(cell);
}

void TRowBlock::Append(const TRow& row, const std::vector<int>& widths) {
  // The first row of an empty block fixes its column count, and every later row must match it.
  if (cells_.empty()) columns_ = row.size();
  if (row.size() != columns_)
    throw TError("A row of " + std::to_string(row.size()) + " values cannot join a block of " +
                 std::to_string(columns_) + " columns.");
  // A value that fails leaves the block as it was: the line's error is recorded and the import
  // goes on with the next line.
  const std::size_t cellsBefore = cells_.size(), textsBefore = texts_.size(), logsBefore = logs_.size();
  const bool hadLogs = hasLogs_;
  try {
    appendCells(row, widths);
  } catch (...) {
    // Shrinking back to the recorded sizes drops whatever the failed row had appended, including
    // cells pushed for its earlier values.
    cells_.resize(cellsBefore);
    texts_.resize(textsBefore);
    logs_.resize(logsBefore);
    hasLogs_ = hadLogs;
    throw;
  }
}

void TRowBlock::appendCells(const TRow& row, const std::vector<int>& widths) {
  for (std::size_t i = 0; i < row.size(); ++i) {
    const TRowValue& value = row[i];
    TCell cell;
    cell.kind = value.kind;
    switch (value.kind) {
      case TRowValue::Kind::Text:
        // Columns beyond the widths vector are never cut.
        appendText(value.text, i < widths.size() ? widths[i] : 0);
        continue;
      case TRowValue::Kind::Log:
        // Raw lines, stored as they are until EncodeLogs; a stored log text stays far below 4 GB.
        if (value.text.size() > std::numeric_limits<std::uint32_t>::max())
          throw TError("A session's log is too long to store.");
        hasLogs_ = true;
        cell.buffer = kRawLogs;
        cell.offset = logs_.size();
        cell.size = static_cast<std::uint32_t>(value.text.size());
        logs_.append(value.text);
        break;
      case TRowValue::Kind::Date:
      case TRowValue::Kind::Time:
        // SQLite gets days and times as text cells; continue skips the push below because
        // appendText has already pushed the cell.
        if (syntax_ == ssSQLite) {
          appendText(value.kind == TRowValue::Kind::Date ? FormatDay(static_cast<TDay>(value.integer))
                                                          : FormatTimeOfDay(static_cast<int>(value.integer)),
                     0);
          continue;
        }
        if (value.kind == TRowValue::Kind::Date) DecodeDate(static_cast<TDay>(value.integer));  // in range
        cell.integer = value.integer;
        break;
      case TRowValue::Kind::Integer:
      case TRowValue::Kind::QuotedInteger:
        cell.integer = value.integer;
        break;
      case TRowValue::Kind::Float:
        cell.real = value.real;
        break;
      case TRowValue::Kind::Null:
      case TRowValue::Kind::Unassigned:
        break;
    }
    // Only kinds that reached break get here; text cells were pushed by appendText.
    cells_.push_back(cell);
  }
}

std::size_t TRowBlock::Bytes() const {
  // Counts the sizes in use, not the reserved capacities.
  std::size_t bytes = texts_.size() + logs_.size() + cells_.size() * sizeof(TCell);
  for (const std::string& part : encoded_) bytes += part.size();
  return bytes;
}

void TRowBlock::ReserveLike(const TRowBlock& previous) {
  cells_.reserve(previous.cells_.size());
  texts_.reserve(previous.texts_.size());
  logs_.reserve(previous.logs_.size());
}

void TRowBlock::SplitForEncoding(std::size_t parts) {
  // Keeps at least one part, so EncodeLogs never divides by zero.
  encoded_.assign(std::max<std::size_t>(parts, 1), std::string());
}

void TRowBlock::EncodeLogs(std::size_t part, TLogTextEncoder& encoder) {
  const std::size_t rows = RowCount(), parts = encoded_.size();
  // Splits the rows evenly: 10 rows in 3 parts give rows 0-2, 3-5 and 6-9, since 10*1/3 = 3 and
  // 10*2/3 = 6.
  const std::size_t from = rows * part / parts, to = rows * (part + 1) / parts;
  std::string& out = encoded_[part];
  // A row's cells are consecutive, so each part touches only its own cells and its own buffer;
  // this is what lets parts run on separate threads.
  for (std::size_t i = from * columns_; i < to * columns_; ++i) {
    TCell& cell = cells_[i];
    // Cells already encoded are skipped, so running a part twice does not encode them again.
    if (cell.kind != TRowValue::Kind::Log || Encoded(cell)) continue;
    // The raw text is read through the cell's old buffer before the cell is pointed at the part's
    // buffer.
    const std::string& stored = encoder.Encode(Text(cell));
    cell.buffer = static_cast<std::uint8_t>(kFirstPart + part);
    cell.offset = out.size();
    cell.size = static_cast<std::uint32_t>(stored.size());
    out.append(stored);
  }
}

// Swapping with an empty string releases the capacity too; clear keeps it.
void TRowBlock::DropRawLogs() { std::string().swap(logs_); }

QVariant TRowBlock::Value(std::size_t row, std::size_t column) const {
  const TCell& cell = Cell(row, column);
  switch (cell.kind) {
    case TRowValue::Kind::Null:
    case TRowValue::Kind::Unassigned:
      break;
    case TRowValue::Kind::Text: {
      const std::string_view text = Text(cell);
      return QString::fromUtf8(text.data(), qsizetype(text.size()));
    }
    case TRowValue::Kind::Log: {
      // The stored form is Base64 (ASCII); raw lines are Latin-1.
      const std::string_view text = Text(cell);
      return QString::fromLatin1(text.data(), qsizetype(text.size()));
    }
    case TRowValue::Kind::Integer:
    case TRowValue::Kind::QuotedInteger:
      // A QuotedInteger binds as a plain integer as well.
      return QVariant(qlonglong(cell.integer));
    case TRowValue::Kind::Float:
      return QVariant(cell.real);
    case TRowValue::Kind::Date: {
      const TYearMonthDay d = DecodeDate(static_cast<TDay>(cell.integer));
      return QDate(d.year, d.month, d.day);
    }
    case TRowValue::Kind::Time:
      // The time of day on the zero day of date-time columns: a fraction of a day.
      return QDateTime(QDate(1899, 12, 30), QTime(0, 0).addSecs(static_cast<int>(cell.integer)));
  }
  // Null and unassigned cells end here as a NULL typed as a string.
  return QVariant(QMetaType(QMetaType::QString));
}

}  // namespace kvt
