#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "crypto/base64.h"
#include "crypto/base64_functions.h"
#include "crypto/hex.h"
#include "openssl_tool.h"
#include "support/plugin_call.h"

namespace {

using Bytes = std::vector<unsigned char>;

Bytes bytes(const std::string& s) { return {s.begin(), s.end()}; }

TEST(Base64, EncodesRfc4648VectorsInBothAlphabets) {
  const std::pair<const char*, const char*> vectors[] = {
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}};
  for (const auto& [plain, encoded] : vectors) {
    EXPECT_EQ(Base64_Encode(std::string(plain)), encoded);
    EXPECT_EQ(Base64_Encode(std::string(plain), true), encoded);
    EXPECT_EQ(Base64_Decode(encoded), bytes(plain));
  }
  EXPECT_EQ(Base64_Encode(Bytes{0x41}, true), "QQ==");  // URL-safe output is padded too
  EXPECT_EQ(Base64_Encode(Bytes{0xFB, 0xFF}), "+/8=");
  EXPECT_EQ(Base64_Encode(Bytes{0xFB, 0xFF}, true), "-_8=");
}

TEST(Base64, DecodesLeniently) {
  // White space anywhere, between the pads too.
  for (const char* text : {"QQ==", "QQ", " QQ==\r\n", "QQ,,", "Q Q", "\v\fQQ=\t", "QQ=\r=",
                           "QQ= \r\n=\r\n", "Q\nQ\n=\n=\n", "QQ,\t,"})
    EXPECT_EQ(Base64_Decode(text), Bytes{0x41}) << text;
  EXPECT_EQ(Base64_Decode("+/8="), (Bytes{0xFB, 0xFF}));
  EXPECT_EQ(Base64_Decode("-_8"), (Bytes{0xFB, 0xFF}));
  EXPECT_EQ(Base64_Decode("QUJD\nREVG"), bytes("ABCDEF"));
  EXPECT_EQ(Base64_Decode("QQ==QQ"), (Bytes{0x41, 0x00, 0x00, 0x41}));  // inner "=" is zero bits
  EXPECT_EQ(Base64_Decode(" \r\n=="), Bytes{});
}

TEST(Base64, RefusesMalformedText) {
  for (const char* text : {"Q", "QUJDR", "QQ%3D", "QQ\x80=", "Q\xFFQ=", "QU JD R"})
    EXPECT_THROW(Base64_Decode(text), std::invalid_argument) << text;
}

TEST(Base64, MatchesTheOpenSSLToolOnEveryByteValue) {
  std::string all;
  for (int round = 0; round < 3; ++round)
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b * (round + 1));
  OpenSSLTool tool;
  for (std::size_t size : {all.size(), all.size() - 1, all.size() - 2}) {
    const std::string part = all.substr(0, size);
    const auto encoded = tool.run({"base64", "-A"}, part);
    ASSERT_EQ(encoded.status, 0);
    EXPECT_EQ(Base64_Encode(part), encoded.out);
    EXPECT_EQ(Base64_Decode(encoded.out), bytes(part));
  }
}

TEST(Hex, EncodesAndDecodes) {
  EXPECT_EQ(hex_upper(Bytes{0x0A, 0x1B, 0xFF}), "0A1BFF");
  EXPECT_EQ(hex_lower(Bytes{0x0A, 0x1B, 0xFF}.data(), 3), "0a1bff");
  EXPECT_EQ(hex_decode("0a1B"), (Bytes{0x0A, 0x1B}));
  EXPECT_EQ(hex_decode(""), Bytes{});
  for (const std::string& text :
       std::vector<std::string>{"0a 1B", "0a1", "0x0a", "g0", "0a\n", std::string("0\0", 2)})
    EXPECT_THROW(hex_decode(text), std::invalid_argument) << text;
}

class Base64Functions : public ::testing::Test {
 protected:
  vltest::PluginSession session;
};

TEST_F(Base64Functions, EncodeByFunctionNumber) {
  EXPECT_EQ(vltest::call(VL_Base64_Encode_Deprecated, 173, {"\xEF\xBF\xBF"}).text, "77+/");
  EXPECT_EQ(vltest::call(VL_Base64_Encode_Deprecated, 175, {"\xEF\xBF\xBF"}).text, "77-_");
  const auto from_container = vltest::call(VL_Base64_Encode_Deprecated, 173,
                                           {vltest::container({{"FILE", std::string("a\0b", 3)}})});
  EXPECT_EQ(from_container.text, "YQBi");
}

TEST_F(Base64Functions, DecodeToTextOrFile) {
  const auto text = vltest::call(VL_Base64_Decode_Deprecated, 172, {Base64_Encode(std::string("ab\0cd", 5)).c_str()});
  EXPECT_EQ(text.code, 0);
  EXPECT_EQ(text.text, "ab");  // text ends at the first zero byte

  const auto file = vltest::call(VL_Base64_Decode_Deprecated, 172, {"YQBi", "x.bin"});
  EXPECT_EQ(file.code, 0);
  EXPECT_EQ(file.file_name, "x.bin");
  ASSERT_EQ(file.streams.size(), 2u);
  EXPECT_EQ(file.streams[1], (vltest::Stream{"FILE", std::string("a\0b", 3)}));

  const auto wrapped_pads = vltest::call(VL_Base64_Decode_Deprecated, 172, {"QQ=\r=", "a.bin"});
  ASSERT_EQ(wrapped_pads.streams.size(), 2u);
  EXPECT_EQ(wrapped_pads.streams[1].bytes, "A");

  const auto malformed = vltest::call(VL_Base64_Decode_Deprecated, 172, {"QQ%3D"});
  EXPECT_EQ(malformed.code, -1);
  EXPECT_EQ(malformed.last_error, -1);
  EXPECT_EQ(vltest::call(VL_Base64_Decode_Deprecated, 172, {"/w=="}).last_error, 10100);
}

}  // namespace
