#pragma once

#include <memory>
#include <vector>

#include <QString>
#include <QVariant>

#include "core/row_sink.h"
#include "db/background_inserter.h"
#include "db/connection.h"

namespace kvt {

// Stores rows with one prepared INSERT per table and bound, typed values (MSAccess, MSSQLServer,
// SQLite). Rows go in blocks to a background stage that compresses their log texts and hands
// them to the connection's thread, while the analyzer decodes the next lines; with SQLite the
// caller's transaction ("BEGIN IMMEDIATE" ... "COMMIT") makes one import one transaction.
class TPreparedRowSink : public TRowSink {
 public:
  explicit TPreparedRowSink(Connection& connection, std::size_t blockRows = 2000);
  ~TPreparedRowSink() override;

  void begin(const TTableSpec& spec) override;
  void store(const TRow& row) override;
  void finish() override;
  std::int64_t rowsStored() const override { return rowsStored_; }

  // "INSERT INTO <table>(<columns>) VALUES (?,...)"
  static QString InsertStatement(const TTableSpec& spec);
  // A row value as the dialect binds it: days and times as 'yyyy-mm-dd' / 'hh:nn:ss' texts for
  // SQLite, as date and date-time values for the others; texts read as Latin-1; a log value as
  // its raw lines (a QByteArray that the background stage compresses).
  static QVariant BindValue(const TRowValue& value, TSQLSyntax syntax);

 private:
  void sendBlock();

  Connection& connection_;
  TSQLSyntax syntax_;
  std::size_t blockRows_;
  QString insertSql_;
  std::vector<int> widths_;
  std::vector<int> logColumns_;
  std::vector<QVariantList> block_;
  std::unique_ptr<TBackgroundInserter> inserter_;
  std::int64_t rowsStored_ = 0;
};

}  // namespace kvt
