// libFuzzer target: the anti-spam analyzer over arbitrary bytes.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kvt::fuzz::UseScratchActivityLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return kvt::fuzz::RunAnalyzerOnce(kvt::ltAntiSpam, data, size);
}
