#include "core/log_text_codec.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/kvt_error.h"
#include "core/log_rows.h"

namespace kvt {
namespace {

// Three numbered log lines and their stored form, made by an independent tool (Python:
// base64.b64encode(zlib.compress(text, 9)) with the "=" padding removed).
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
  EXPECT_EQ(DecodeLogText(std::string(kEncoded) + "=="), kPlain);  // padding is optional
}

TEST(LogTextCodecTest, EncodesLikeZlibLevelNine) {
  // Same stock zlib, same level and window: the same bytes.
  TLogTextEncoder encoder;
  EXPECT_EQ(encoder.Encode(kPlain), kEncoded);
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
  for (int size : {0, 1, 2, 3, 100, 5000, 300000}) {
    SCOPED_TRACE(size);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    for (char& c : bytes) c = static_cast<char>(random() % 16 == 0 ? random() : 'a' + random() % 4);
    const std::string encoded = reused.Encode(bytes);
    EXPECT_EQ(encoded.find_first_of("=\r\n"), std::string::npos);
    TLogTextEncoder fresh;
    EXPECT_EQ(fresh.Encode(bytes), encoded);
    EXPECT_EQ(DecodeLogText(encoded), bytes);
  }
}

TEST(LogTextCodecTest, EmptyTexts) {
  EXPECT_EQ(DecodeLogText(""), "");
  EXPECT_EQ(DecodeLogText(EncodeLogText({})), "");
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

}  // namespace
}  // namespace kvt
