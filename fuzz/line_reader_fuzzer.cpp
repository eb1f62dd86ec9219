// libFuzzer target: the block-wise line reader against the plain splitter. The first byte picks a
// tiny block size, so line ends, CR LF pairs and long lines fall across block edges.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/line_reader.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t blockSize = 1 + data[0] % 16;
  ++data;
  --size;

  static kvt::fuzz::TMemoryFile input;
  input.write(data, size);
  std::vector<std::string> lines;
  kvt::TLogLineReader reader(input.path(), blockSize);
  std::string_view line;
  while (reader.Next(line)) lines.emplace_back(line);

  const std::vector<std::string> expected = kvt::SplitLogLines(std::string_view(reinterpret_cast<const char*>(data), size));
  if (lines != expected) {
    std::fprintf(stderr, "block size %zu: reader gives %zu lines, splitter %zu\n", blockSize, lines.size(),
                 expected.size());
    std::abort();
  }
  if (reader.BytesRead() != size || reader.FileSize() != size) {
    std::fprintf(stderr, "block size %zu: read %llu of %zu bytes (file size %llu)\n", blockSize,
                 static_cast<unsigned long long>(reader.BytesRead()), size,
                 static_cast<unsigned long long>(reader.FileSize()));
    std::abort();
  }
  return 0;
}
