// libFuzzer target: the stored log text. A value read back from a database can be anything, so
// DecodeLogText must fail with TError or give text, never crash; and any bytes survive an
// encode/decode round trip.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/kvt_error.h"
#include "core/log_text_codec.h"

namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  try {
    (void)kvt::DecodeLogText(bytes);
  } catch (const kvt::TError&) {
    // damaged text is reported, which is all a reader can do with it
  }

  static kvt::TLogTextEncoder encoder;
  if (kvt::DecodeLogText(encoder.Encode(bytes)) != bytes) Fail("encode/decode round trip changed the text");
  if (kvt::Base64Decode(kvt::Base64Encode(bytes, true)) != bytes) Fail("padded Base64 round trip changed the bytes");
  if (kvt::Base64Decode(kvt::Base64Encode(bytes, false)) != bytes) Fail("Base64 round trip changed the bytes");
  return 0;
}
