#include "crypto/named_ciphers.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <string>
#include <vector>

#include "crypto/cipher_functions.h"
#include "crypto/hex.h"
#include "openssl_tool.h"
#include "support/plugin_call.h"

namespace {

// NIST SP 800-38A, appendix F: the four plaintext blocks and the keys.
const std::string kPlain =
    "6BC1BEE22E409F96E93D7E117393172AAE2D8A571E03AC9C9EB76FAC45AF8E51"
    "30C81C46A35CE411E5FBC1191A0A52EFF69F2445DF4F9B17AD2B417BE66C3710";
const std::string kKey128 = "2B7E151628AED2A6ABF7158809CF4F3C";
const std::string kKey256 = "603DEB1015CA71BE2B73AEF0857D77811F352C073B6108D72D9810A30914DFF4";
const std::string kIv = "000102030405060708090A0B0C0D0E0F";

class NamedCiphers : public ::testing::Test {
 protected:
  vltest::PluginSession session;
};

std::string run(fmx_ExtPluginType function, int16_t number, const std::string& cipher,
                const std::string& data, const std::string& key, const std::string& iv,
                bool padding = true) {
  const auto r = vltest::call(function, number,
                              {vltest::text(cipher), vltest::text(data), vltest::text(key),
                               vltest::text(iv), vltest::boolean(padding)});
  return r.code == 0 ? r.text : "error " + std::to_string(r.last_error);
}
std::string encrypt(const std::string& cipher, const std::string& data, const std::string& key,
                    const std::string& iv, bool padding = true) {
  return run(VL_CipherEncrypt, 504, cipher, data, key, iv, padding);
}
std::string decrypt(const std::string& cipher, const std::string& data, const std::string& key,
                    const std::string& iv, bool padding = true) {
  return run(VL_CipherDecrypt, 505, cipher, data, key, iv, padding);
}

TEST_F(NamedCiphers, Sp800_38aKnownAnswers) {
  struct Case {
    const char* cipher;
    const std::string& key;
    const char* iv;
    const char* cipher_text;
  } cases[] = {
      {"aes-128-ecb", kKey128, "",
       "3AD77BB40D7A3660A89ECAF32466EF97F5D3D58503B9699DE785895A96FDBAAF"
       "43B1CD7F598ECE23881B00E3ED0306887B0C785E27E8AD3F8223207104725DD4"},
      {"aes-128-cbc", kKey128, kIv.c_str(),
       "7649ABAC8119B246CEE98E9B12E9197D5086CB9B507219EE95DB113A917678B2"
       "73BED6B8E3C1743B7116E69E222295163FF1CAA1681FAC09120ECA307586E1A7"},
      // The empty name: AES-256 in 128-bit cipher feedback.
      {"", kKey256, kIv.c_str(),
       "DC7E84BFDA79164B7ECD8486985D386039FFED143B28B1C832113C6331E5407B"
       "DF10132415E54B92A13ED0A8267AE2F975A385741AB9CEF82031623D55B1E471"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(encrypt(c.cipher, kPlain, c.key, c.iv, false), c.cipher_text) << c.cipher;
    EXPECT_EQ(decrypt(c.cipher, c.cipher_text, c.key, c.iv, false), kPlain) << c.cipher;
  }
  // RFC 3394 4.1: key wrap carries no separate tag and stays usable.
  EXPECT_EQ(encrypt("id-aes128-wrap", "00112233445566778899AABBCCDDEEFF",
                    "000102030405060708090A0B0C0D0E0F", "A6A6A6A6A6A6A6A6"),
            "1FA68B0A8112B447AEF34BD8FB5A7B829D3E862371D2CFE5");
}

// Padded output and the legacy provider's ciphers against the openssl command.
TEST_F(NamedCiphers, MatchesTheOpenSSLTool) {
  OpenSSLTool tool;
  const std::string data = "0123456789abcdefXYZ, not a whole block";
  const std::string data_hex =
      hex_upper(reinterpret_cast<const unsigned char*>(data.data()), data.size());
  struct Case {
    const char* cipher;
    const char* key;
    const char* iv;
    bool legacy;
  } cases[] = {
      {"aes-128-cbc", "000102030405060708090A0B0C0D0E0F", "0F0E0D0C0B0A09080706050403020100", false},
      {"des-ede3-cbc", "000102030405060708090A0B0C0D0E0F1011121314151617", "0102030405060708", false},
      {"aes-192-ctr", "000102030405060708090A0B0C0D0E0F1011121314151617", kIv.c_str(), false},
      // The tool pads a short key to the default length: variable-length ciphers get that.
      {"bf-cbc", "000102030405060708090A0B0C0D0E0F", "0102030405060708", true},
      {"des", "0102030405060708", "0807060504030201", true},
      {"rc4", "0A0B0C0D0E0F10111213141516171819", "", true},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"enc", std::string("-") + c.cipher, "-K", c.key, "-nosalt"};
    if (*c.iv) args.insert(args.end(), {"-iv", c.iv});
    if (c.legacy) args.insert(args.end(), {"-provider", "legacy", "-provider", "default"});
    const auto reference = tool.run(args, data);
    ASSERT_EQ(reference.status, 0) << c.cipher << reference.err;
    const std::string expected = hex_upper(
        reinterpret_cast<const unsigned char*>(reference.out.data()), reference.out.size());
    EXPECT_EQ(encrypt(c.cipher, data_hex, c.key, c.iv), expected) << c.cipher;
    EXPECT_EQ(decrypt(c.cipher, expected, c.key, c.iv), data_hex) << c.cipher;
  }
  // A variable-length cipher takes the whole key: RFC 6229, the 40-bit RC4 key stream.
  EXPECT_EQ(encrypt("rc4", std::string(32, '0'), "0102030405", ""),
            "B2396305F03DC027CCC3524A0A1118A8");
}

// The legacy provider serves the plug-in's own context; the process's default context,
// which TLS and the host's other libraries share, stays as it was.
TEST_F(NamedCiphers, LegacyCiphersStayOutOfTheDefaultContext) {
  EXPECT_EQ(encrypt("bf-cbc", "00", "000102030405060708090A0B0C0D0E0F", "0001020304050607").size(),
            16u);
  EVP_CIPHER* in_default = EVP_CIPHER_fetch(nullptr, "BF-CBC", nullptr);
  EXPECT_EQ(in_default, nullptr);
  EVP_CIPHER_free(in_default);
}

// A variable-length cipher takes a key only as long as it uses it whole, in every mode:
// the last byte of the longest key changes the output; one byte more is refused.
TEST_F(NamedCiphers, VariableLengthKeysAreUsedWholeOrRefused) {
  const struct {
    std::vector<const char*> ciphers;
    std::size_t shortest, longest;
    const char* iv;
  } families[] = {
      {{"cast5-cbc", "cast5-ecb", "cast5-cfb", "cast5-ofb", "cast"}, 5, 16, "0001020304050607"},
      {{"bf-cbc", "bf-ecb", "bf-cfb", "bf-ofb", "blowfish"}, 1, 72, "0001020304050607"},
      {{"rc2-cbc", "rc2-ecb", "rc2-cfb", "rc2-ofb", "rc2-40-cbc", "rc2-64-cbc"}, 1, 128,
       "0001020304050607"},
      {{"rc4", "rc4-40"}, 1, 256, ""},
  };
  const std::string data(512, 'A');  // 256 bytes: whole blocks, no padding needed
  const auto key_of = [](std::size_t bytes, char last = '1') {
    return bytes == 0 ? std::string() : std::string(2 * bytes - 1, '1') + last;
  };
  for (const auto& family : families) {
    for (const char* cipher : family.ciphers) {
      SCOPED_TRACE(cipher);
      const std::string iv = family.iv;
      EXPECT_EQ(encrypt(cipher, data, key_of(family.shortest - 1), iv, false), "error 17019");
      EXPECT_EQ(encrypt(cipher, data, key_of(family.shortest), iv, false).size(), data.size());
      const std::string longest = encrypt(cipher, data, key_of(family.longest), iv, false);
      EXPECT_EQ(longest.size(), data.size());
      EXPECT_NE(encrypt(cipher, data, key_of(family.longest, '2'), iv, false), longest);
      EXPECT_EQ(decrypt(cipher, longest, key_of(family.longest), iv, false), data);
      EXPECT_EQ(encrypt(cipher, data, key_of(family.longest + 1), iv, false), "error 17019");
      EXPECT_EQ(decrypt(cipher, longest, key_of(family.longest + 1), iv, false), "error 17019");
    }
  }
}

TEST_F(NamedCiphers, RoundTripLengthsAndFileResults) {
  const std::string key = "000102030405060708090A0B0C0D0E0F";
  const std::string data = "000102030405060708090A0B0C0D0E0F10";  // 17 bytes
  const std::string sealed = encrypt("aes-128-cbc", data, key, key);
  EXPECT_EQ(sealed.size(), 2u * 32);  // next multiple of 16 above 17
  EXPECT_EQ(decrypt("aes-128-cbc", sealed, key, key), data);
  EXPECT_EQ(encrypt("", "0011", std::string(64, 'A'), kIv).size(), 4u);  // no padding in CFB

  const auto file = vltest::call(
      VL_CipherEncrypt, 504,
      {"aes-128-cbc", vltest::container({{"FILE", "plain bytes"}}), vltest::text(key),
       vltest::text(key), vltest::boolean(true), "out.bin"});
  ASSERT_EQ(file.code, 0);
  EXPECT_EQ(file.file_name, "out.bin");
  ASSERT_EQ(file.streams.size(), 2u);
  const auto back = vltest::call(VL_CipherDecrypt, 505,
                                 {"aes-128-cbc", vltest::container({file.streams[1]}),
                                  vltest::text(key), vltest::text(key)});
  EXPECT_EQ(back.text, "706C61696E206279746573");  // "plain bytes"
}

// A container's stream goes through the cipher a piece at a time as the host reads it: the
// same bytes as the whole data at once, across pieces that end inside a block.
TEST_F(NamedCiphers, ContainersAreCipheredInPieces) {
  std::string plain(3 * (1u << 20) + 5, '\0');
  for (std::size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<char>(i * 7 + i / 251);
  const std::string key = "000102030405060708090A0B0C0D0E0F";
  const std::vector<unsigned char> k = hex_decode(key);
  for (const char* cipher : {"aes-128-cbc", "aes-128-ctr", "bf-cbc", "rc4"}) {
    SCOPED_TRACE(cipher);
    const std::string iv = std::string(cipher).rfind("bf", 0) == 0 ? "0001020304050607"
                           : std::string(cipher) == "rc4"        ? ""
                                                                   : key;
    const auto sealed = vltest::call(VL_CipherEncrypt, 504,
                                     {cipher, vltest::container({{"FILE", plain}}), vltest::text(key),
                                      vltest::text(iv), vltest::boolean(true), "sealed.bin"});
    ASSERT_EQ(sealed.code, 0);
    ASSERT_EQ(sealed.streams.size(), 2u);
    const std::vector<unsigned char> whole =
        CipherEncrypt(cipher, std::vector<unsigned char>(plain.begin(), plain.end()), k, hex_decode(iv), true);
    EXPECT_EQ(sealed.streams[1].bytes, std::string(whole.begin(), whole.end()));
    const auto opened = vltest::call(VL_CipherDecrypt, 505,
                                     {cipher, vltest::container({sealed.streams[1]}), vltest::text(key),
                                      vltest::text(iv), vltest::boolean(true), "plain.bin"});
    ASSERT_EQ(opened.streams.size(), 2u);
    EXPECT_EQ(opened.streams[1].bytes, plain);
  }
  // A container without a usable stream is no bytes, with its code kept before the cipher's.
  const auto none = vltest::call(VL_CipherEncrypt, 504, {"no-such-cipher", vltest::container({{"FNAM", "a"}}),
                                                         vltest::text(key), vltest::text(key)});
  EXPECT_EQ(none.last_error, 10);
}

TEST_F(NamedCiphers, CodesInTheirOrder) {
  const std::string key = "000102030405060708090A0B0C0D0E0F";
  EXPECT_EQ(encrypt("no-such-cipher", "00", key, key), "error 17010");
  for (const char* aead : {"aes-128-gcm", "aes-256-ccm", "aes-128-ocb", "chacha20-poly1305"})
    EXPECT_EQ(encrypt(aead, "00", std::string(64, '0'), "000102030405060708090A0B"),
              "error 17010") << aead;
  EXPECT_EQ(encrypt("aes-128-cbc", "00", key, "000102030405060708090A0B0C0D0E"), "error 17020");
  EXPECT_EQ(encrypt("", "00", std::string(64, '0'), ""), "error 17020");  // IV left out
  EXPECT_EQ(encrypt("aes-128-cbc", "00", key + "0001020304050607", key), "error 17019");
  EXPECT_EQ(encrypt("aes-128-cbc", "00", "", key), "error 17019");
  EXPECT_EQ(encrypt("aes-128-ecb", "00", key, "00010203040506"), encrypt("aes-128-ecb", "00", key, ""));
  EXPECT_EQ(encrypt("aes-128-cbc", std::string(30, 'A'), key, key, false), "error 17013");
  EXPECT_EQ(decrypt("aes-128-cbc", std::string(32, 'A'), key, key), "error 17017");
  EXPECT_EQ(decrypt("aes-128-cbc", std::string(30, 'A'), key, key, false), "error 17017");
  // XTS refuses a key whose two halves are equal when it is set.
  EXPECT_EQ(encrypt("aes-128-xts", std::string(32, 'A'), std::string(64, '0'), kIv),
            "error 17011");
  EXPECT_EQ(encrypt("aes-128-cbc", "0 0", key, key), "error -1");  // malformed hex
}

}  // namespace
