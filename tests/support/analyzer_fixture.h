#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/row_errors.h"
#include "tests/support/memory_row_sink.h"
#include "tests/support/temp_dir.h"

namespace kvt::testing {

// An analyzer of type A with an in-memory sink, and a way to analyze a log given as text.
// RowErrors is cleared around every test.
template <class A>
class TAnalyzerFixture : public ::testing::Test {
 protected:
  void SetUp() override { RowErrors.Clear(); }
  void TearDown() override { RowErrors.Clear(); }

  // Writes the log and analyzes it; the rows land in sink.
  void Analyze(const std::string& content) {
    fileName_ = dir_.write("input.log", content);
    ASSERT_TRUE(analyzer.Analyze(fileName_));
    EXPECT_TRUE(analyzer.Sessions().empty());
  }

  TMemoryRowSink sink;
  A analyzer{sink};
  TTempDir dir_;
  std::string fileName_;
};

}  // namespace kvt::testing
