#pragma once

#include <QVariant>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/log_types.h"
#include "core/row.h"

namespace kvt {

class TLogTextEncoder;

// A block of rows on its way to the database, stored flat: the texts of all its rows in one
// buffer and one small cell per value. It is filled on the analyzer's thread, its log texts are
// encoded on the inserter's and it is bound on the connection's. Rows of QVariants cost a few
// dozen allocations each, freed on another thread than the one that made them, which took about
// a third of an import without log details.
//
// Values are kept as the dialect binds them: texts as UTF-8 (the log's bytes read as Latin-1),
// days and times as 'yyyy-mm-dd' / 'hh:nn:ss' texts for SQLite and as day numbers / seconds of
// the day for the other engines.
class TRowBlock {
 public:
  struct TCell {
    TRowValue::Kind kind = TRowValue::Kind::Null;
    std::uint8_t buffer = 0;  // 0 texts_, kRawLogs logs_, kFirstPart + n encoded_[n]
    std::uint32_t size = 0;   // texts: length in bytes
    union {
      std::int64_t integer = 0;
      double real;
      std::size_t offset;  // texts: where in their buffer
    };
  };

  explicit TRowBlock(TSQLSyntax syntax) : syntax_(syntax) {}
  // Room for a block like `previous`, so that filling this one does not copy its texts again
  // and again as they grow.
  void ReserveLike(const TRowBlock& previous);

  // Appends a row; a text longer than its column's width (widths[i] > 0, in characters) is cut
  // to it, as the other engines store it. Every row of a block has the same number of values.
  // Throws TError for a day or time that has no text.
  void Append(const TRow& row, const std::vector<int>& widths);

  TSQLSyntax Syntax() const { return syntax_; }
  std::size_t RowCount() const { return columns_ ? cells_.size() / columns_ : 0; }
  std::size_t ColumnCount() const { return columns_; }
  bool Empty() const { return cells_.empty(); }
  bool HasLogs() const { return hasLogs_; }
  // The memory its rows take: texts, raw and encoded logs, cells.
  std::size_t Bytes() const;
  const TCell& Cell(std::size_t row, std::size_t column) const { return cells_[row * columns_ + column]; }
  // The bytes of a text, log or (after EncodeLogs) stored log cell.
  std::string_view Text(const TCell& cell) const {
    const std::string& buffer =
        cell.buffer == 0 ? texts_ : cell.buffer == kRawLogs ? logs_ : encoded_[cell.buffer - kFirstPart];
    return std::string_view(buffer.data() + cell.offset, cell.size);
  }

  // Log cells hold a session's raw lines until they are encoded into their stored form
  // (EncodeLogText): the rows are split into `parts` ranges, each encoded into a buffer of its own,
  // so that several threads can encode one block. SplitForEncoding on one thread first, then
  // EncodeLogs once per part, each on one thread with its own encoder, then DropRawLogs.
  void SplitForEncoding(std::size_t parts);
  void EncodeLogs(std::size_t part, TLogTextEncoder& encoder);
  // Frees the raw lines once every part is encoded: the block waits for the database smaller.
  void DropRawLogs();
  static bool Encoded(const TCell& cell) { return cell.buffer >= kFirstPart; }

  // A cell as Qt's drivers bind it (the engines without a binding of their own): texts as
  // QString, days as QDate, times as a date-time on the zero day of date-time columns, NULL as a
  // typed NULL (ODBC drivers want a parameter type even then).
  QVariant Value(std::size_t row, std::size_t column) const;

 private:
  void appendCells(const TRow& row, const std::vector<int>& widths);
  void appendText(std::string_view latin1, int width);

  static constexpr std::uint8_t kRawLogs = 1, kFirstPart = 2;

  TSQLSyntax syntax_;
  std::size_t columns_ = 0;
  std::vector<TCell> cells_;
  std::string texts_;
  std::string logs_;
  std::vector<std::string> encoded_;
  bool hasLogs_ = false;
};

}  // namespace kvt
