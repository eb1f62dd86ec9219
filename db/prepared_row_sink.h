#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QString>

#include "core/row_sink.h"
#include "db/background_inserter.h"
#include "db/block_summer.h"
#include "db/connection.h"
#include "db/row_block.h"

namespace kvt {

// Stores rows with one prepared INSERT per table and bound, typed values (MSAccess, MSSQLServer,
// SQLite). Rows go in blocks to a background stage that compresses their log texts and hands
// them to the connection's thread, while the analyzer decodes the next lines; with SQLite the
// caller's transaction ("BEGIN IMMEDIATE" ... "COMMIT") makes one import one transaction.
// SMTP rows of an import that keeps summaries in memory (TImportSummaryScope) are added up on the
// way by whichever thread would otherwise wait (TBlockSummer).
class TPreparedRowSink : public TRowSink {
 public:
  // A block goes to the database at blockRows rows or once it takes blockBytes (TRowBlock::Bytes),
  // whichever comes first: rows with long logs make small blocks, so the blocks on their way
  // (one filling, two waiting, one compressing, one being inserted) bound the memory.
  static constexpr std::size_t kBlockRows = 2000;
  static constexpr std::size_t kBlockBytes = 8 * 1024 * 1024;

  explicit TPreparedRowSink(Connection& connection, std::size_t blockRows = kBlockRows,
                            std::size_t blockBytes = kBlockBytes);
  ~TPreparedRowSink() override;

  void begin(const TTableSpec& spec) override;
  void store(const TRow& row) override;
  void finish() override;
  std::int64_t rowsStored() const override { return rowsStored_; }

  // "INSERT INTO <table>(<columns>) VALUES (?,...)"
  static QString InsertStatement(const TTableSpec& spec);

 private:
  std::unique_ptr<TBackgroundInserter> makeInserter();
  void sendBlock();
  // Adds up every block still waiting; the sums are complete when it returns.
  void finishSums();

  Connection& connection_;
  TSQLSyntax syntax_;
  std::size_t blockRows_;
  std::size_t blockBytes_;
  QString insertSql_;
  std::vector<int> widths_;
  // The import's summaries, when it keeps them.
  std::unique_ptr<TBlockSummer> sums_;
  std::unique_ptr<TRowBlock> block_;
  std::unique_ptr<TBackgroundInserter> inserter_;
  std::int64_t rowsStored_ = 0;
};

}  // namespace kvt
