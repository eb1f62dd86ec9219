// The inputs that once broke a parser's fuzz target (fuzz/parser_invariants.h), kept under
// tests/fixtures/fuzz/<target>/, run through that target's invariants again.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"
#include "fuzz/parser_invariants.h"

namespace kvt {
namespace {

namespace fs = std::filesystem;

TEST(ParserFuzzRegressionTest, EveryKeptInputKeepsItsTargetsInvariants) {
  const fs::path fixtures = fs::path(KVT_FIXTURES_DIR) / "fuzz";
  for (const fuzz::TParserTarget& target : fuzz::ParserTargets()) {
    const fs::path folder = fixtures / target.name;
    if (!fs::is_directory(folder)) continue;
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder))
      if (entry.is_regular_file()) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
      SCOPED_TRACE(std::string(target.name) + " on " + file.filename().string());
      EXPECT_EQ(fuzz::BrokenInvariant(target, testing::ReadFileBytes(file.string())), "");
    }
  }
}

}  // namespace
}  // namespace kvt
