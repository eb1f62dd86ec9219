// libFuzzer target of one parser: the build links it with the target's name (kParserTargetName,
// see parser_invariants.cpp); a broken invariant aborts, so libFuzzer keeps the input.
#include <QCoreApplication>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz/parser_invariants.h"

// Defined by the build, one per fuzz target.
extern const char* const kParserTargetName;

namespace {

const kvt::fuzz::TParserTarget* target = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // The Qt database driver list (TranslateConnectionString) wants an application object.
  static QCoreApplication app(*argc, *argv);
  for (const kvt::fuzz::TParserTarget& each : kvt::fuzz::ParserTargets())
    if (std::strcmp(each.name, kParserTargetName) == 0) target = &each;
  if (!target) {
    std::fprintf(stderr, "no parser target \"%s\"\n", kParserTargetName);
    std::abort();
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string broken =
      kvt::fuzz::BrokenInvariant(*target, std::string_view(reinterpret_cast<const char*>(data), size));
  if (!broken.empty()) {
    std::fprintf(stderr, "%s: %s\n", kParserTargetName, broken.c_str());
    std::abort();
  }
  return 0;
}
