#pragma once

#include <string>
#include <vector>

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
    for (std::size_t i = 0; i < row.size(); ++i) copy.push_back(row[i]);
    rows.push_back(std::move(copy));
  }
  void finish() override { ++finishes; }
  std::int64_t rowsStored() const override { return static_cast<std::int64_t>(rows.size()); }

  // The value of a column by name in row i.
  const TRowValue& value(std::size_t i, const std::string& column) const {
    for (std::size_t c = 0; c < spec_.columns.size(); ++c)
      if (spec_.columns[c] == column) return rows.at(i).at(c);
    throw std::out_of_range("no column " + column);
  }

  std::vector<std::vector<TRowValue>> rows;
  int begins = 0;
  int finishes = 0;

 private:
  TTableSpec spec_;
};

}  // namespace kvt::testing
