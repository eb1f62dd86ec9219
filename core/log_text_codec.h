#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <zlib.h>

struct libdeflate_compressor;

namespace kvt {

// The longest text DecodeLogText gives back. A stored text that inflates past it is refused: a
// few kilobytes of crafted Base64 could otherwise take gigabytes of memory.
inline constexpr std::size_t kMaxLogTextSize = 64 * 1024 * 1024;

// The stored form of a session's log lines: the lines joined by CR LF, compressed into a zlib
// stream (RFC 1950, level 9) and written as Base64 without "=" padding or line breaks.
//
// Texts up to kMaxLibdeflateText bytes (nearly every session) are compressed by libdeflate,
// longer ones by zlib: each is the faster of the two at level 9 for that length, and zlib's
// inflate reads both. One encoder keeps its compressors for every session: setting them up per
// session would add a sixth to the cost. Not thread-safe; use one per thread.
class TLogTextEncoder {
 public:
  static constexpr std::size_t kMaxLibdeflateText = 6 * 1024;

  TLogTextEncoder();
  ~TLogTextEncoder();
  TLogTextEncoder(const TLogTextEncoder&) = delete;
  TLogTextEncoder& operator=(const TLogTextEncoder&) = delete;

  // joinedLines: the lines already joined by CR LF (TLogRows::Text()).
  const std::string& Encode(std::string_view joinedLines);

 private:
  std::size_t CompressShort(std::string_view text);
  std::size_t CompressLong(std::string_view text);

  libdeflate_compressor* compressor_ = nullptr;
  z_stream stream_{};
  bool streamReady_ = false;  // the deflate stream is set up on the first long text
  std::vector<unsigned char> compressed_;
  std::string encoded_;
};

std::string EncodeLogText(const std::vector<std::string>& rows);
// Empty gives empty; otherwise Base64 (padding optional) then inflate. Throws TError on text that
// is not Base64 or not a zlib stream, and on text that inflates to more than kMaxLogTextSize.
std::string DecodeLogText(std::string_view text);

std::string Base64Encode(std::string_view bytes, bool pad);
std::string Base64Decode(std::string_view text);  // padding optional; TError on bad characters

}  // namespace kvt
