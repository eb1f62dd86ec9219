#pragma once

#include <memory>

#include "core/row_sink.h"
#include "db/connection.h"

namespace kvt {

// The storage path of the connection's dialect: MySQL batches, prepared inserts for MSAccess,
// MSSQLServer and SQLite, and a sink that stores nothing for any other value.
std::unique_ptr<TRowSink> MakeRowSink(Connection& connection);

// Stores nothing (a dialect with no statements).
class TNullRowSink : public TRowSink {
 public:
  void begin(const TTableSpec&) override {}
  void store(const TRow&) override {}
  void finish() override {}
  std::int64_t rowsStored() const override { return 0; }
};

}  // namespace kvt
