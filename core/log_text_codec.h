#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <zlib.h>

namespace kvt {

// The stored form of a session's log lines: the lines joined by CR LF, compressed into a zlib
// stream (RFC 1950, level 9) and written as Base64 without "=" padding or line breaks.
//
// One encoder keeps one deflate stream and resets it per session: setting up a level-9 stream
// costs more than compressing a typical session. Not thread-safe; use one per thread.
class TLogTextEncoder {
 public:
  TLogTextEncoder();
  ~TLogTextEncoder();
  TLogTextEncoder(const TLogTextEncoder&) = delete;
  TLogTextEncoder& operator=(const TLogTextEncoder&) = delete;

  // joinedLines: the lines already joined by CR LF (TLogRows::Text()).
  const std::string& Encode(std::string_view joinedLines);

 private:
  z_stream stream_{};
  std::vector<unsigned char> compressed_;
  std::string encoded_;
};

std::string EncodeLogText(const std::vector<std::string>& rows);
// Empty gives empty; otherwise Base64 (padding optional) then inflate. Throws TError on text that
// is not Base64 or not a zlib stream.
std::string DecodeLogText(std::string_view text);

std::string Base64Encode(std::string_view bytes, bool pad);
std::string Base64Decode(std::string_view text);  // padding optional; TError on bad characters

}  // namespace kvt
