#include <gtest/gtest.h>

#include <string>

#include "crypto/digest_functions.h"
#include "crypto/digests.h"
#include "crypto/hex.h"
#include "openssl_tool.h"
#include "support/plugin_call.h"

namespace {

class DigestFunctions : public ::testing::Test {
 protected:
  vltest::PluginSession session;
};

std::string digest_of(const std::string& text, int id, int encoding = 1) {
  const auto r = vltest::call(VL_MessageDigest, 154,
                              {vltest::text(text), vltest::number(id), vltest::number(encoding)});
  EXPECT_EQ(r.code, 0);
  return r.text;
}

// FIPS 180-4 and RFC 1321 examples.
TEST_F(DigestFunctions, KnownAnswers) {
  const std::pair<int, const char*> abc[] = {
      {1, "900150983CD24FB0D6963F7D28E17F72"},
      {7, "A9993E364706816ABA3E25717850C26C9CD0D89D"},
      {8, "23097D223405D8228642A477BDA255B32AADBCE4BDA0B3F7E36C9DA7"},
      {2, "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD"},
      {9, "CB00753F45A35E8BB5A03D699AC65007272C32AB0EDED1631A8B605A43FF5BED8086072BA1E7CC2358BAECA134C825A7"},
      {10, "DDAF35A193617ABACC417349AE20413112E6FA4E89A97EA20A9EEEE64B55D39A2192992A274FC1A836BA3C23A3FEEBBD454D4423643CE80E2A9AC94FA54CA49F"}};
  for (const auto& [id, hex] : abc) EXPECT_EQ(digest_of("abc", id), hex) << id;
  EXPECT_EQ(digest_of("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", 2),
            "248D6A61D20638B8E5C026930C3E6039A33CE45964FF2167F6ECEDD419DB06C1");
  EXPECT_EQ(digest_of("", 1), "D41D8CD98F00B204E9800998ECF8427E");
  EXPECT_EQ(digest_of("", 1, 2), "1B2M2Y8AsgTpgAmY7PhCfg==");
  // Defaults: SHA-256 as hex.
  EXPECT_EQ(vltest::call(VL_MessageDigest, 154, {"abc"}).text, digest_of("abc", 2));
}

TEST_F(DigestFunctions, MatchesTheOpenSSLToolOnUtf8Text) {
  const std::string text = "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC\r\nline two";
  OpenSSLTool tool;
  const std::pair<int, const char*> names[] = {{1, "-md5"}, {2, "-sha256"}, {7, "-sha1"},
                                               {8, "-sha224"}, {9, "-sha384"}, {10, "-sha512"}};
  for (const auto& [id, option] : names) {
    const auto reference = tool.run({"dgst", option, "-binary"}, text);
    ASSERT_EQ(reference.status, 0);
    EXPECT_EQ(digest_of(text, id),
              hex_upper(reinterpret_cast<const unsigned char*>(reference.out.data()),
                        reference.out.size()));
  }
}

// The text is digested as the host gives it, in pieces of 65,536 units: a character of two
// units on a piece's edge, and a text cut at its first U+0000, read as the whole text does.
TEST_F(DigestFunctions, LargeTextsAreDigestedAsTheirWholeUtf8) {
  const std::string emoji = "\xF0\x9F\x98\x80";  // two UTF-16 units
  const std::string straddling = std::string(65535, 'a') + emoji + std::string(70000, 'b') + "\xC3\xA9";
  const std::string several = [&] {
    std::string s;
    while (s.size() < 300000) s += "line \xE2\x82\xAC " + emoji + "\r";
    return s;
  }();
  for (const std::string& text : {straddling, several}) {
    EXPECT_EQ(digest_of(text, 2), message_digest(text, 2, 1));
    EXPECT_EQ(digest_of(text, 1, 2), message_digest(text, 1, 2));
  }
  const std::string zero = std::string(70000, 'c') + std::string("\0", 1) + "after";
  EXPECT_EQ(digest_of(zero, 2), message_digest(std::string(70000, 'c'), 2, 1));
}

TEST_F(DigestFunctions, IdsOutsideTheTableAndMissingDigests) {
  for (int id : {3, 5, 0, 11, -1}) {
    const auto r = vltest::call(VL_MessageDigest, 154, {"abc", vltest::number(id)});
    EXPECT_EQ(r.code, -1);
    EXPECT_EQ(r.last_error, 15000) << id;
  }
  // MDC2 and SHA-0 stay in the table but this OpenSSL has neither.
  for (int id : {4, 6}) {
    EXPECT_EQ(vltest::call(VL_MessageDigest, 154, {"abc", vltest::number(id)}).last_error, 3);
    EXPECT_EQ(vltest::call(VL_HMAC_Deprecated, 550, {"abc", "k", vltest::number(id)}).last_error, 3);
  }
}

std::string hmac_call(const std::string& message, const std::string& key, int id, int output,
                      int input) {
  const auto r = vltest::call(VL_HMAC_Deprecated, 550,
                              {vltest::text(message), vltest::text(key), vltest::number(id),
                               vltest::number(output), vltest::number(input)});
  return r.code == 0 ? r.text : "error " + std::to_string(r.last_error);
}

// RFC 4231 test cases 1 and 2; RFC 2202 for SHA-1 and MD5.
TEST_F(DigestFunctions, HmacKnownAnswers) {
  std::string key1;  // twenty 0x0b bytes as hex
  for (int i = 0; i < 20; ++i) key1 += "0b";
  const std::string hi_there = "4869205468657265";
  EXPECT_EQ(hmac_call(hi_there, key1, 8, 1, 1),
            "896FB1128ABBDF196832107CD49DF33F47B4B1169912BA4F53684B22");
  EXPECT_EQ(hmac_call(hi_there, key1, 2, 1, 1),
            "B0344C61D8DB38535CA8AFCEAF0BF12B881DC200C9833DA726E9376C2E32CFF7");
  EXPECT_EQ(hmac_call(hi_there, key1, 9, 1, 1),
            "AFD03944D84895626B0825F4AB46907F15F9DADBE4101EC682AA034C7CEBC59CFAEA9EA9076EDE7F4AF152E8B2FA9CB6");
  EXPECT_EQ(hmac_call(hi_there, key1, 10, 1, 1),
            "87AA7CDEA5EF619D4FF0B4241A1D6CB02379F4E2CE4EC2787AD0B30545E17CDEDAA833B7D6B8A702038B274EAEA3F4E4BE9D914EEB61F1702E696C203A126854");
  const std::string jefe = "what do ya want for nothing?";
  EXPECT_EQ(hmac_call(jefe, "Jefe", 2, 1, 0),
            "5BDCC146BF60754E6A042426089575C75A003F089D2739839DEC58B964EC3843");
  EXPECT_EQ(hmac_call(jefe, "Jefe", 10, 1, 0),
            "164B7A7BFCF819E2E395FBE73B56E0A387BD64222E831FD610270CD7EA2505549758BF75C05A994A6D034F65F8F0E6FDCAEAB1A34D4A6B4B636E070A38BCE737");
  EXPECT_EQ(hmac_call(jefe, "Jefe", 1, 1, 0), "750C783E6AB0B503EAA86E310A5DB738");
  // Base64 key and message; default digest SHA-1; Base64 output.
  EXPECT_EQ(hmac_call("d2hhdCBkbyB5YSB3YW50IGZvciBub3RoaW5nPw==", "SmVmZQ==", 7, 1, 2),
            "EFFCDF6AE5EB2FA2D27416D5F184DF9C259A7C79");
  EXPECT_EQ(vltest::call(VL_HMAC_Deprecated, 550, {vltest::text(jefe), "Jefe"}).text,
            "EFFCDF6AE5EB2FA2D27416D5F184DF9C259A7C79");
  // Empty key and message: a zero-length key, not a failure.
  EXPECT_EQ(hmac_call("", "", 7, 2, 0), "+9sdGxiqbAgyS31ktx+3Y3BpDh0=");
  EXPECT_EQ(hmac_call("", "", 2, 1, 1),
            "B613679A0814D9EC772F95D778C35FC5FF1697C493715653C6C712144292C5AD");
}

TEST_F(DigestFunctions, HmacDecodingFailures) {
  EXPECT_EQ(hmac_call("00", "abc", 2, 1, 1), "error 16000");   // odd key
  EXPECT_EQ(hmac_call("zz", "abcd", 2, 1, 1), "error 16001");  // key fine, message not
  EXPECT_EQ(hmac_call("zz", "abc", 2, 1, 1), "error 16000");   // key first
  EXPECT_EQ(hmac_call("Q", "QQ==", 2, 1, 2), "error 16001");
  EXPECT_EQ(hmac_call("zz", "abc", 3, 1, 1), "error 15000");   // digest before decoding
}

TEST_F(DigestFunctions, XorGivesLowerCaseHexOfTheLowKeyByte) {
  const auto xor_of = [](const std::string& text, double key) {
    return vltest::call(VL_XOR, 800, {vltest::text(text), vltest::number(key)}).text;
  };
  EXPECT_EQ(xor_of("AB", 0), "4142");
  EXPECT_EQ(xor_of("AB", 512), "4142");
  EXPECT_EQ(xor_of("AB", 257), "4043");
  EXPECT_EQ(xor_of("AB", -1), "bebd");
  EXPECT_EQ(xor_of("\xC3\xBC", 0x0F), "ccb3");
  EXPECT_EQ(xor_of("", 99), "");
}

}  // namespace
