/*
 * Turns a session's log lines into the stored text and back: the joined lines are compressed into
 * a zlib stream, by libdeflate for short texts and by a reused zlib deflate stream for long ones,
 * then written as unpadded Base64, and decoding undoes the Base64 and inflates under a size cap.
 * The encoder reuses its buffers compressed_ and encoded_, so the string Encode returns stays
 * valid only until the next Encode on that encoder. Both directions feed zlib in chunks of at most
 * kMaxZlibChunk bytes because its counters are 32-bit. Any failure is thrown as TError.
 */
#include "core/log_text_codec.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>

#include <libdeflate.h>

#include "core/kvt_error.h"

namespace kvt {

namespace {

// The highest level of zlib's scale, as the stored form asks for.
constexpr int kCompressionLevel = 9;

constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// zlib counts in 32-bit units; larger inputs go through in pieces of this size.
constexpr std::size_t kMaxZlibChunk = UINT_MAX / 2;

// Caps a count to what fits zlib's uInt fields; the loops come back for whatever remains, so a
// text larger than one chunk is handled in several rounds.
std::size_t ZlibChunk(std::size_t remaining) { return std::min(remaining, kMaxZlibChunk); }

// Reverse lookup of the alphabet, built once on first use: every byte outside it maps to -1, so
// Base64Decode rejects a bad character with one table read.
const std::array<std::int8_t, 256>& Base64Values() {
  static const std::array<std::int8_t, 256> values = [] {
    std::array<std::int8_t, 256> v{};
    v.fill(-1);
    for (int i = 0; i < 64; ++i) v[static_cast<unsigned char>(kBase64Alphabet[i])] = static_cast<std::int8_t>(i);
    return v;
  }();
  return values;
}

// Writes whole 3-byte groups as 4 characters, then a padded tail; the buffer is sized for the
// padded form first and cut back when pad is false. For 4 bytes, 8 characters are reserved, one
// group and a 1-byte tail with two '=' are written, and without pad 3 - 1 = 2 are removed, leaving
// 6.
void AppendBase64(std::string& out, const unsigned char* bytes, std::size_t size, bool pad) {
  const std::size_t start = out.size();
  out.resize(start + (size + 2) / 3 * 4);
  char* p = out.data() + start;
  std::size_t i = 0;
  for (; i + 3 <= size; i += 3) {
    const std::uint32_t n = (std::uint32_t(bytes[i]) << 16) | (std::uint32_t(bytes[i + 1]) << 8) | bytes[i + 2];
    *p++ = kBase64Alphabet[n >> 18];
    *p++ = kBase64Alphabet[(n >> 12) & 63];
    *p++ = kBase64Alphabet[(n >> 6) & 63];
    *p++ = kBase64Alphabet[n & 63];
  }
  const std::size_t left = size - i;
  if (left > 0) {
    // A 1- or 2-byte tail is placed at the top of a 24-bit group as if zero bytes followed, so its
    // last data character carries zero low bits.
    const std::uint32_t n = (std::uint32_t(bytes[i]) << 16) | (left == 2 ? std::uint32_t(bytes[i + 1]) << 8 : 0);
    *p++ = kBase64Alphabet[n >> 18];
    *p++ = kBase64Alphabet[(n >> 12) & 63];
    *p++ = left == 2 ? kBase64Alphabet[(n >> 6) & 63] : '=';
    *p++ = '=';
  }
  if (!pad) out.resize(static_cast<std::size_t>(p - out.data()) - (left == 0 ? 0 : 3 - left));
}

// Prefers zlib's own message; a Z_BUF_ERROR without one means the input ran out before the stream
// ended, so it is reported as an unexpected end.
std::string DamageText(const z_stream& stream, int rc) {
  const std::string detail = stream.msg != nullptr ? stream.msg : (rc == Z_BUF_ERROR ? "unexpected end" : zError(rc));
  return "Stored log text is damaged (" + detail + ").";
}

std::string TooLongText() {
  return "Stored log text is longer than " + std::to_string(kMaxLogTextSize / (1024 * 1024)) +
         " MB when inflated; it is not read.";
}

std::string Inflate(std::string_view compressed) {
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) throw TError("Cannot start zlib decompression.");
  // One byte more than the limit tells a text of exactly the limit from a longer one.
  const std::size_t capacity = kMaxLogTextSize + 1;
  // The first guess is four times the compressed size, at least 256 bytes and never above
  // capacity; 1,000 compressed bytes start with a 4,000-byte buffer.
  std::string out(std::min(std::max<std::size_t>(compressed.size() * 4, 256), capacity), '\0');
  std::size_t inPos = 0;
  std::size_t outPos = 0;
  int rc = Z_OK;
  while (rc != Z_STREAM_END) {
    // Doubles when full, but only up to capacity; output reaching capacity puts outPos past the
    // limit, which throws below before the buffer is full again.
    if (outPos == out.size()) out.resize(std::min(out.size() * 2, capacity));
    const std::size_t inChunk = ZlibChunk(compressed.size() - inPos);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data() + inPos));
    stream.avail_in = static_cast<uInt>(inChunk);
    stream.next_out = reinterpret_cast<Bytef*>(out.data() + outPos);
    stream.avail_out = static_cast<uInt>(ZlibChunk(out.size() - outPos));
    const uInt outChunk = stream.avail_out;
    rc = inflate(&stream, Z_NO_FLUSH);
    // Progress comes from what zlib left unused, so a call that consumed only part of a chunk
    // resumes at the right byte in the next round.
    inPos += inChunk - stream.avail_in;
    outPos += outChunk - stream.avail_out;
    if (outPos > kMaxLogTextSize) {
      inflateEnd(&stream);
      throw TError(TooLongText());
    }
    // Without progress on either side the stream is truncated or broken.
    const bool stalled = rc == Z_BUF_ERROR && inPos == compressed.size() && outPos < out.size();
    // A Z_BUF_ERROR that is not stalled only means no room this round and is retried after the
    // buffer grows.
    if ((rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) || stalled) {
      const std::string message = DamageText(stream, rc);
      inflateEnd(&stream);
      throw TError(message);
    }
  }
  inflateEnd(&stream);
  out.resize(outPos);
  return out;
}

}  // namespace

// The libdeflate compressor is made once per encoder at level 9; if it cannot be allocated the
// constructor throws.
TLogTextEncoder::TLogTextEncoder() : compressor_(libdeflate_alloc_compressor(kCompressionLevel)) {
  if (compressor_ == nullptr) throw TError("Cannot start the log text compression.");
}

TLogTextEncoder::~TLogTextEncoder() {
  libdeflate_free_compressor(compressor_);
  // The zlib stream exists only after a long text was encoded, so only then is it ended.
  if (streamReady_) deflateEnd(&stream_);
}

// Both paths leave a zlib stream in compressed_ and return its byte count, which is then written
// to encoded_ as Base64 without padding.
const std::string& TLogTextEncoder::Encode(std::string_view joinedLines) {
  const std::size_t size =
      joinedLines.size() <= kMaxLibdeflateText ? CompressShort(joinedLines) : CompressLong(joinedLines);
  encoded_.clear();
  AppendBase64(encoded_, compressed_.data(), size, false);
  return encoded_;
}

std::size_t TLogTextEncoder::CompressShort(std::string_view text) {
  const std::size_t bound = libdeflate_zlib_compress_bound(compressor_, text.size());
  // compressed_ only grows, so after one large text later short ones reuse the buffer without
  // allocating.
  if (compressed_.size() < bound) compressed_.resize(bound);
  const std::size_t size =
      libdeflate_zlib_compress(compressor_, text.data(), text.size(), compressed_.data(), compressed_.size());
  // The buffer holds the worst case, so no size means the library failed.
  if (size == 0) throw TError("Log text compression failed.");
  return size;
}

std::size_t TLogTextEncoder::CompressLong(std::string_view text) {
  // The first long text sets the stream up; later ones reset it and keep its allocated state.
  if (!streamReady_) {
    if (deflateInit(&stream_, kCompressionLevel) != Z_OK) throw TError("Cannot start zlib compression.");
    streamReady_ = true;
  } else if (deflateReset(&stream_) != Z_OK) {
    throw TError("Cannot reset zlib compression.");
  }
  compressed_.resize(std::max<std::size_t>(deflateBound(&stream_, text.size()), 64));
  std::size_t inPos = 0;
  std::size_t outPos = 0;
  for (;;) {
    if (outPos == compressed_.size()) compressed_.resize(compressed_.size() * 2);
    const std::size_t inChunk = ZlibChunk(text.size() - inPos);
    // Only the chunk that reaches the end of the text asks for Z_FINISH; earlier chunks go in with
    // Z_NO_FLUSH, so a text longer than one chunk still becomes one stream.
    const bool lastChunk = inPos + inChunk == text.size();
    stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data() + inPos));
    stream_.avail_in = static_cast<uInt>(inChunk);
    stream_.next_out = compressed_.data() + outPos;
    stream_.avail_out = static_cast<uInt>(ZlibChunk(compressed_.size() - outPos));
    const uInt outChunk = stream_.avail_out;
    const int rc = deflate(&stream_, lastChunk ? Z_FINISH : Z_NO_FLUSH);
    inPos += inChunk - stream_.avail_in;
    outPos += outChunk - stream_.avail_out;
    // Z_STREAM_END means the trailer is written; Z_BUF_ERROR only means no room and is retried
    // after the buffer doubles.
    if (rc == Z_STREAM_END) return outPos;
    if (rc != Z_OK && rc != Z_BUF_ERROR) throw TError("zlib compression failed.");
  }
}

std::string EncodeLogText(const std::vector<std::string>& rows) {
  std::string joined;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (i > 0) joined.append("\r\n");
    joined.append(rows[i]);
  }
  // One encoder per thread keeps its compressors between calls; the returned string is a copy, so
  // the next call cannot change it.
  thread_local TLogTextEncoder encoder;
  return encoder.Encode(joined);
}

std::string DecodeLogText(std::string_view text) {
  // An empty text stands for no log and is not inflated.
  if (text.empty()) return {};
  return Inflate(Base64Decode(text));
}

std::string Base64Encode(std::string_view bytes, bool pad) {
  std::string out;
  AppendBase64(out, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), pad);
  return out;
}

std::string Base64Decode(std::string_view text) {
  // Up to two "=" may close the text; without them the length tells how many bytes are left.
  std::size_t length = text.size();
  // '=' is stripped only from a text whose length is a multiple of 4; any other '=' fails the
  // table lookup below.
  if (length % 4 == 0) {
    for (int i = 0; i < 2 && length > 0 && text[length - 1] == '='; ++i) --length;
  }
  // One leftover character carries only 6 bits, too few for a byte; 2 or 3 leftovers give 1 or 2
  // bytes.
  if (length % 4 == 1) throw TError("Invalid Base64 text.");
  const auto& values = Base64Values();
  std::string out;
  out.reserve(length / 4 * 3 + 2);
  std::uint32_t bits = 0;
  int bitCount = 0;
  for (std::size_t i = 0; i < length; ++i) {
    const int v = values[static_cast<unsigned char>(text[i])];
    if (v < 0) throw TError("Invalid Base64 text.");
    bits = (bits << 6) | static_cast<std::uint32_t>(v);
    bitCount += 6;
    // Each character adds 6 bits and a byte is taken whenever 8 are ready; 3 characters give 18
    // bits, so 2 bytes, and the last 2 bits are dropped.
    if (bitCount >= 8) {
      bitCount -= 8;
      out.push_back(static_cast<char>((bits >> bitCount) & 0xFF));
    }
  }
  return out;
}

}  // namespace kvt
