/*
 * Tests the stored form of log text: a zlib stream in Base64 without padding. Decoding must accept
 * a stream from another tool, with or without padding. Every encoded text must start with the
 * level-9 zlib header and inflate with zlib. Texts above kMaxLibdeflateText must match zlib's
 * compress2 output byte for byte. A reused encoder must match a fresh one. Damaged input and
 * streams that inflate past kMaxLogTextSize must throw TError.
 */
#include "core/log_text_codec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include <zlib.h>

#include "core/kvt_error.h"
#include "core/log_rows.h"

namespace kvt {
namespace {

// Three numbered log lines and their stored form, made by an independent tool (Python:
// base64.b64encode(zlib.compress(text, 9)) with the "=" padding removed). The system's own
// encoder makes other bytes for short texts (libdeflate), which zlib reads the same way.
const char kPlain[] =
    "         1 192.168.0.10 [0000012C] Wed, 31 Jan 2007 10:55:43 +0100 220 mail.example.com ESMTP\r\n"
    "         2 192.168.0.10 [0000012C] Wed, 31 Jan 2007 10:55:43 +0100 EHLO client.example.org\r\n"
    "         3 192.168.0.10 [0000012C] Wed, 31 Jan 2007 10:55:44 +0100 MAIL FROM:<John.Doe@Example.ORG> "
    "SIZE=123456";
const char kEncoded[] =
    "eNqdzVELwVAYh/F75Tv87+n0vudsw0LEwZY1bUqRizUnVtuO5MLHlxq55fkAvwdoYvBACvb6ggQTDvSK5eyInTl1oRhhVkMS9cDku67v"
    "KHSIiSAlocqKUphHVl1LI3JbQafRdtNuvXXIv3m9WsfIy8LU98/B3s5ftvrZdho7mgZrLJI48oehvdRibs1EN484WY6RBns9Yqkc13sC"
    "5DRFqw";

TEST(LogTextCodecTest, DecodesTextOfAnotherTool) {
  EXPECT_EQ(DecodeLogText(kEncoded), kPlain);
  // The same stream with "==" added must decode the same.
  EXPECT_EQ(DecodeLogText(std::string(kEncoded) + "=="), kPlain);  // padding is optional
}

// zlib's own inflate, as any other reader of the stored column would use it.
std::string ZlibInflate(const std::string& stream, std::size_t plainSize) {
  std::string plain(plainSize + 1, '\0');  // one byte spare: a longer result shows as a wrong size
  uLongf size = static_cast<uLongf>(plain.size());
  EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(plain.data()), &size, reinterpret_cast<const Bytef*>(stream.data()),
                       static_cast<uLong>(stream.size())),
            Z_OK);
  // Keeps only what uncompress wrote, so a shorter result also shows as a size mismatch.
  plain.resize(size);
  return plain;
}

// Log-like text of about the given length: numbered lines with a varying part.
std::string LogText(std::size_t length) {
  std::string text;
  // Adds lines until the text reaches the length, then cuts it back so the length is exact. Zero
  // gives an empty text.
  for (int i = 1; text.size() < length; ++i) {
    if (i > 1) text += "\r\n";
    // The remainders i % 7, i % 50 and i * 37 % 101 keep the lines alike but not identical.
    text += std::to_string(i) + " 192.168.0." + std::to_string(i % 7) + " [0000012C] Wed, 31 Jan 2007 10:55:" +
            std::to_string(10 + i % 50) + " +0100 RCPT TO:<user" + std::to_string(i * 37 % 101) + "@example.com>";
  }
  text.resize(length);
  return text;
}

TEST(LogTextCodecTest, EveryStoredTextIsAZlibStreamThatZlibReads) {
  // The limit and the limit plus one make each of the two compression paths run.
  const std::size_t limit = TLogTextEncoder::kMaxLibdeflateText;
  TLogTextEncoder encoder;
  for (std::size_t length : {std::size_t(0), std::size_t(1), std::size_t(300), std::size_t(1200), limit,
                             limit + 1, std::size_t(200000)}) {
    SCOPED_TRACE(length);
    const std::string text = LogText(length);
    // Encode returns Base64, so it is decoded to see the raw stream header.
    const std::string stream = Base64Decode(encoder.Encode(text));
    // 0x78 0xDA: deflate with a 32 KB window, marked as made at the highest level.
    ASSERT_GE(stream.size(), 2u);
    EXPECT_EQ(static_cast<unsigned char>(stream[0]), 0x78);
    EXPECT_EQ(static_cast<unsigned char>(stream[1]), 0xDA);
    EXPECT_EQ(ZlibInflate(stream, text.size()), text);
  }
}

TEST(LogTextCodecTest, LongTextsAreZlibsOwnLevelNineStream) {
  const std::string text = LogText(TLogTextEncoder::kMaxLibdeflateText + 1);
  std::string expected(compressBound(static_cast<uLong>(text.size())), '\0');
  uLongf size = static_cast<uLongf>(expected.size());
  ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(expected.data()), &size, reinterpret_cast<const Bytef*>(text.data()),
                      static_cast<uLong>(text.size()), Z_BEST_COMPRESSION),
            Z_OK);
  expected.resize(size);
  TLogTextEncoder encoder;
  // A short text first leaves the encoder's short-text compressor used before the long text
  // arrives.
  encoder.Encode("short texts first, so the long one follows another compressor's text");
  // The stored form has no padding, so the expected stream is encoded unpadded.
  EXPECT_EQ(encoder.Encode(text), Base64Encode(expected, false));
}

TEST(LogTextCodecTest, RoundTripOfRows) {
  TLogRows rows;
  rows.Add(1, "192.168.0.10 [0000012C] 10:55:43 EHLO x");
  rows.Add(2, "192.168.0.10 [0000012C] 10:55:44 QUIT");
  const std::string expected = "         1 192.168.0.10 [0000012C] 10:55:43 EHLO x\r\n"
                               "         2 192.168.0.10 [0000012C] 10:55:44 QUIT";
  EXPECT_EQ(DecodeLogText(EncodeLogText(rows.Lines())), expected);
  TLogTextEncoder encoder;
  EXPECT_EQ(DecodeLogText(encoder.Encode(rows.Text())), expected);
}

TEST(LogTextCodecTest, ReusedEncoderGivesTheSameTextAsAFreshOne) {
  TLogTextEncoder reused;
  std::mt19937 random(7);
  const int limit = static_cast<int>(TLogTextEncoder::kMaxLibdeflateText);
  // The sizes come back to the limit and to 17 after larger texts, so state left over from a big
  // text would show.
  for (int size : {0, 1, 2, 3, 100, 5000, limit, limit + 1, 300000, 17, limit}) {
    SCOPED_TRACE(size);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    // About one byte in 16 is random; the rest are 'a' to 'd'. This mixes compressible and random
    // data.
    for (char& c : bytes) c = static_cast<char>(random() % 16 == 0 ? random() : 'a' + random() % 4);
    const std::string encoded = reused.Encode(bytes);
    // The stored form never carries padding or line breaks.
    EXPECT_EQ(encoded.find_first_of("=\r\n"), std::string::npos);
    TLogTextEncoder fresh;
    EXPECT_EQ(fresh.Encode(bytes), encoded);
    EXPECT_EQ(DecodeLogText(encoded), bytes);
  }
}

TEST(LogTextCodecTest, EmptyTexts) {
  EXPECT_EQ(DecodeLogText(""), "");
  EXPECT_EQ(DecodeLogText(EncodeLogText({})), "");
  // Two empty lines join to a single CR LF.
  EXPECT_EQ(DecodeLogText(EncodeLogText({"", ""})), "\r\n");
}

TEST(Base64Test, StandardAlphabetWithAndWithoutPadding) {
  struct Case {
    const char* bytes;
    const char* padded;
    const char* unpadded;
  };
  const Case cases[] = {
      {"", "", ""},
      {"f", "Zg==", "Zg"},
      {"fo", "Zm8=", "Zm8"},
      {"foo", "Zm9v", "Zm9v"},
      {"foob", "Zm9vYg==", "Zm9vYg"},
      {"\xFB\xFF", "+/8=", "+/8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(Base64Encode(c.bytes, true), c.padded);
    EXPECT_EQ(Base64Encode(c.bytes, false), c.unpadded);
    EXPECT_EQ(Base64Decode(c.padded), c.bytes);
    EXPECT_EQ(Base64Decode(c.unpadded), c.bytes);
  }
}

TEST(LogTextCodecTest, DamagedTextsAreErrors) {
  // The truncated and damaged-header cases are made from a stream known to decode.
  const std::string encoded = kEncoded;
  const std::string cases[] = {
      "Zm9v!",                                      // not Base64
      "Zm9vY",                                      // impossible length
      "Zm9v\r\nYg",                                 // line breaks are not part of the stored form
      "Zm9vYg=",                                    // wrong padding
      "Zm9vYmFy",                                   // Base64, but not zlib
      encoded.substr(0, encoded.size() - 8),        // truncated stream
      "A" + encoded.substr(1),                      // damaged header
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(text);
    EXPECT_THROW(DecodeLogText(text), TError);
  }
}

// The stored form of count zero bytes, fed to zlib a megabyte at a time: about 1 KB per MB.
std::string StoredZeros(std::size_t count) {
  z_stream stream{};
  EXPECT_EQ(deflateInit(&stream, Z_DEFAULT_COMPRESSION), Z_OK);
  const std::string zeros(1024 * 1024, '\0');
  // The buffer allows about 4 KB per MB, four times the expected ratio plus 1 KB, so deflate does
  // not run out of output room.
  std::string compressed(count / 256 + 1024, '\0');
  stream.next_out = reinterpret_cast<Bytef*>(compressed.data());
  stream.avail_out = static_cast<uInt>(compressed.size());
  int rc = Z_OK;
  // Feeds at most 1 MB per call and stops early if deflate reports anything but Z_OK.
  for (std::size_t left = count; rc == Z_OK && left > 0; left -= std::min(left, zeros.size())) {
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
    stream.avail_in = static_cast<uInt>(std::min(left, zeros.size()));
    rc = deflate(&stream, Z_NO_FLUSH);
  }
  EXPECT_EQ(rc, Z_OK);
  // Z_FINISH must end the stream in one call, which needs the room reserved above.
  EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
  compressed.resize(stream.total_out);
  deflateEnd(&stream);
  // Unpadded, as the decoder expects for the stored column.
  return Base64Encode(compressed, false);
}

TEST(LogTextCodecTest, TextsThatInflatePastTheLimitAreRefused) {
  // The stored form stays under 200 KB while it inflates to exactly the limit, so the check is on
  // the inflated size.
  const std::string atLimit = StoredZeros(kMaxLogTextSize);
  EXPECT_LT(atLimit.size(), 200u * 1024);
  EXPECT_EQ(DecodeLogText(atLimit).size(), kMaxLogTextSize);

  // One byte more must be refused with the exact message, not inflated.
  const std::string pastLimit = StoredZeros(kMaxLogTextSize + 1);
  try {
    DecodeLogText(pastLimit);
    FAIL() << "a text past the limit was inflated";
  } catch (const TError& e) {
    EXPECT_STREQ(e.what(), "Stored log text is longer than 64 MB when inflated; it is not read.");
  }
}

}  // namespace
}  // namespace kvt
