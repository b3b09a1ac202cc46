#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/thread_state.h"
#include "core/zlib_stream.h"
#include "crypto/base64.h"
#include "crypto/base64_functions.h"
#include "crypto/hex.h"
#include "openssl_tool.h"
#include "support/plugin_call.h"

namespace {

std::string random_text(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string s(size, '\0');
  for (auto& c : s) c = static_cast<char>(random());
  return s;
}

// One gzip member of the bytes at the level (0: stored, its size the bytes' plus a little).
std::string gzip_member(const std::string& plain, int level) {
  z_stream z{};
  deflateInit2(&z, level, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&z, plain.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.data()));
  z.avail_in = static_cast<uInt>(plain.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// A stored member exactly `size` bytes long (sizes near a stored block's edge may not
// exist: the nearest one above is taken).
std::string gzip_member_of_size(std::size_t size, unsigned seed) {
  for (std::size_t plain = size - 18;; --plain) {
    std::string member = gzip_member(random_text(plain, seed), 0);
    if (member.size() <= size) return member;
  }
}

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

// A container's bytes are encoded as they are read, in pieces ("ZLIB" inflated on the way):
// the text, and the code a failure leaves, are those of the whole bytes read at once.
TEST_F(Base64Functions, EncodeReadsContainersInPieces) {
  constexpr std::size_t kPiece = 1u << 20;  // the reader's piece
  const std::string big = random_text(3 * kPiece + 7, 1);
  const std::string first = gzip_member_of_size(kPiece - 1, 2);  // next header split over pieces
  const std::string exact = gzip_member_of_size(kPiece, 3);
  const std::string second = gzip_member("second member", 9);
  const struct {
    const char* what;
    std::string zlib;
  } cases[] = {
      {"one member over several pieces", gzip_member(big, 1)},
      {"members split at a piece's last byte", first + second},
      {"a member ending with a piece", exact + second},
      {"one byte of padding after a piece", exact + "x"},
      {"padding after the stream", gzip_member("abc", 9) + std::string(kPiece, '\0')},
      {"zlib framing", [] {
         std::string plain = random_text(kPiece + 5, 4);
         uLongf size = compressBound(plain.size());
         std::string out(size, '\0');
         compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                   reinterpret_cast<const Bytef*>(plain.data()), plain.size(), 6);
         out.resize(size);
         return out;
       }()},
      {"cut short", gzip_member(big, 1).substr(0, 2 * kPiece)},
      {"cut inside its trailer", second.substr(0, second.size() - 3)},
      {"a damaged block", [&] {
         std::string damaged = gzip_member(big, 1);
         for (std::size_t at = kPiece; at < kPiece + 64; ++at) damaged[at] = '\xFF';
         return damaged;
       }()},
      {"one byte", "\x1f"},
      {"empty", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    g_last_error = 0;
    const std::vector<char> whole = UncompressContainerStream({c.zlib.begin(), c.zlib.end()});
    const fmx::errcode whole_code = g_last_error;
    g_last_error = 0;
    const auto r = vltest::call(VL_Base64_Encode_Deprecated, 173,
                                {vltest::container({{"FNAM", "z.bin"}, {"ZLIB", c.zlib}})});
    EXPECT_EQ(r.last_error, whole_code);
    EXPECT_EQ(r.text, Base64_Encode(whole));
  }
  const auto plain = vltest::call(VL_Base64_Encode_Deprecated, 175, {vltest::container({{"FILE", big}})});
  EXPECT_EQ(plain.text, Base64_Encode(big, true));
  const auto no_stream = vltest::call(VL_Base64_Encode_Deprecated, 173, {vltest::container({{"FNAM", "a"}})});
  EXPECT_EQ(no_stream.last_error, 10);
  EXPECT_EQ(no_stream.text, "");
}

// Text decoded as it is read, in pieces: every rule holds across a piece's edge.
TEST_F(Base64Functions, DecodeReadsTextInPieces) {
  const std::string bytes = random_text((1u << 16) * 3 + 100, 5);
  std::string wrapped;
  const std::string plain = Base64_Encode(bytes);
  for (std::size_t at = 0; at < plain.size(); at += 76) wrapped += plain.substr(at, 76) + "\r";
  for (const std::string& text : {plain, wrapped}) {
    const auto r = vltest::call(VL_Base64_Decode_Deprecated, 172, {vltest::text(text), "b.bin"});
    ASSERT_EQ(r.streams.size(), 2u);
    EXPECT_EQ(r.streams[1].bytes, bytes);
  }
  // Pads that turn out to stand inside the text only when a piece later holds a value.
  std::string inner = std::string((1u << 16) - 2, 'A') + "==\r\n" + std::string(1u << 16, ' ') + "QQ";
  const auto r = vltest::call(VL_Base64_Decode_Deprecated, 172, {vltest::text(inner), "c.bin"});
  ASSERT_EQ(r.streams.size(), 2u);
  const std::vector<unsigned char> at_once = Base64_Decode(inner);
  EXPECT_EQ(r.streams[1].bytes, std::string(at_once.begin(), at_once.end()));
  // A text is read up to its first U+0000; a character beyond ASCII is no Base64.
  EXPECT_EQ(vltest::call(VL_Base64_Decode_Deprecated, 172, {vltest::text(std::string("QUJD\0QQ", 7))}).text, "ABC");
  EXPECT_EQ(vltest::call(VL_Base64_Decode_Deprecated, 172, {vltest::text("QU\xC3\xA9JD")}).last_error, -1);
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
