#pragma once

#include <QVariant>
#include <QVariantList>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kvt {

// The rows of a result, kept compactly: a block of rows is one byte buffer holding each value as
// a type tag and its bytes (integers as varints, doubles as their 8 bytes, texts as Latin-1 when
// every character fits and UTF-16 otherwise, days and times as numbers, anything else as
// QDataStream bytes), with the start of each row. A QVariant is made only when a value is read,
// with the type and value the driver gave (a NULL keeps its type). A search row of 19 values
// takes about 150 bytes here and about 1.3 KB as a QVariantList: a million rows read for a copy
// fit in 150 MB.
// Blocks never change once built: a copy shares them (cheap, and safe to read on another thread
// while the original grows). A value is found by a binary search for its block and a walk over
// the values before it in its row.
class TResultRows {
 public:
  TResultRows() = default;
  explicit TResultRows(const std::vector<QVariantList>& rows);

  qsizetype rowCount() const { return ends_.empty() ? 0 : ends_.back(); }
  bool isEmpty() const { return ends_.empty(); }
  // The value, or an invalid QVariant outside the rows or the row's values (as QList::value).
  QVariant value(qsizetype row, int column) const;
  // Every value of a row into values (its capacity is kept for the next row).
  void readRow(qsizetype row, QVariantList& values) const;
  std::vector<QVariantList> toVector() const;

  // The rows of more after these; their blocks are shared, not copied.
  void append(const TResultRows& more);
  void clear();
  // The bytes the values take.
  qsizetype byteSize() const;

 private:
  friend class TResultRowsBuilder;
  struct TBlock {
    std::string bytes;
    std::vector<std::uint32_t> starts;  // of each row in bytes; a row ends where the next starts
    qsizetype rowCount() const { return qsizetype(starts.size()); }
    const char* rowEnd(qsizetype row) const;
  };
  // The block of a row and the row's place in it.
  const TBlock* find(qsizetype row, qsizetype& inBlock) const;
  void appendBlock(std::shared_ptr<const TBlock> block);

  std::vector<std::shared_ptr<const TBlock>> blocks_;
  std::vector<qsizetype> ends_;  // rows up to the end of each block
};

// Builds TResultRows value by value (a cursor's rows are read into it on the connection's thread).
class TResultRowsBuilder {
 public:
  TResultRowsBuilder();
  void add(const QVariant& value);
  void endRow();
  // The complete rows so far.
  qsizetype rowCount() const { return rows_.rowCount() + block_->rowCount(); }
  // The rows built; the builder starts again empty.
  TResultRows take();

 private:
  void seal();

  TResultRows rows_;
  std::unique_ptr<TResultRows::TBlock> block_;
  std::size_t rowStart_ = 0;  // of the row being added, in block_'s bytes
};

}  // namespace kvt
