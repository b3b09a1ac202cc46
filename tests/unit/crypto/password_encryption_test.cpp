#include "crypto/password_encryption.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crypto/base64.h"
#include "crypto/hex.h"
#include "crypto/password_functions.h"
#include "openssl_tool.h"
#include "support/plugin_call.h"

namespace {

using Bytes = std::vector<unsigned char>;

// "Hello" under "secret", as this plug-in has always stored it.
constexpr const char* kStoredHello = "cfeWyVN3Jyj077gxAO1MAAAAAAAAAAAAAAAAAAAAAAANNYK6PFY=";

class PasswordEncryption : public ::testing::Test {
 protected:
  vltest::PluginSession session;
  OpenSSLTool tool;

  std::string sha1_rounds(std::string bytes, int rounds) const {
    for (int i = 0; i < rounds; ++i) bytes = tool.run({"dgst", "-sha1", "-binary"}, bytes).out;
    return bytes;
  }
};

vltest::Result encrypt(const std::string& password, const std::string& text) {
  return vltest::call(VL_Encrypt_AES, 500, {vltest::text(password), vltest::text(text)});
}
vltest::Result decrypt(const std::string& password, const std::string& stored) {
  return vltest::call(VL_Decrypt_AES, 501, {vltest::text(password), vltest::text(stored)});
}

std::string hex_of(const std::string& s) {
  return hex_upper(reinterpret_cast<const unsigned char*>(s.data()), s.size());
}

// The key schedule rebuilt from SHA-1 runs of the openssl tool (D1 = SHA-1^5(password),
// Di = SHA-1^5(Di-1 password)), and the ciphertext from `openssl enc -aes-256-cfb`.
TEST_F(PasswordEncryption, FrameMatchesTheOpenSSLTool) {
  const std::string password = "correct horse";
  const std::string text = "Gr\xC3\xBC\xC3\x9F" "e, a text of more than one block";
  const std::string d1 = sha1_rounds(password, 5);
  const std::string d2 = sha1_rounds(d1 + password, 5);
  const std::string d3 = sha1_rounds(d2 + password, 5);
  const std::string schedule = d1 + d2 + d3;
  std::string key;
  Bytes iv_field;
  GenerateKeyAndInputVector(password, key, iv_field);
  EXPECT_EQ(key, schedule.substr(0, 32));
  ASSERT_EQ(iv_field.size(), 32u);
  EXPECT_EQ(std::string(iv_field.begin(), iv_field.begin() + 16), schedule.substr(32, 16));
  EXPECT_EQ(Bytes(iv_field.begin() + 16, iv_field.end()), Bytes(16, 0));

  const auto stored = encrypt(password, text);
  ASSERT_EQ(stored.code, 0);
  const Bytes frame = Base64_Decode(stored.text);
  ASSERT_EQ(frame.size(), 33 + text.size());
  EXPECT_EQ(frame[32], 0x0D);
  const auto reference = tool.run({"enc", "-aes-256-cfb", "-nosalt", "-K", hex_of(key), "-iv",
                                   hex_of(schedule.substr(32, 16))},
                                  text);
  ASSERT_EQ(reference.status, 0) << reference.err;
  EXPECT_EQ(std::string(frame.begin() + 33, frame.end()), reference.out);
  EXPECT_EQ(decrypt(password, stored.text).text, text);
}

TEST_F(PasswordEncryption, StoredTextsOfEarlierReleasesStillDecrypt) {
  EXPECT_EQ(encrypt("secret", "Hello").text, kStoredHello);
  EXPECT_EQ(decrypt("secret", kStoredHello).text, "Hello");
}

TEST_F(PasswordEncryption, EmptyTextsAndDeterminism) {
  const auto empty = encrypt("", "");
  ASSERT_EQ(empty.code, 0);
  EXPECT_EQ(empty.text.size(), 44u);
  const auto back = decrypt("", empty.text);
  EXPECT_EQ(back.code, 0);
  EXPECT_EQ(back.text, "");
  // One password, one key and IV: same text, same stored text; a common beginning shows.
  EXPECT_EQ(encrypt("pw", "abcdef").text, encrypt("pw", "abcdef").text);
  const Bytes a = Base64_Decode(encrypt("pw", "abcdef").text);
  const Bytes b = Base64_Decode(encrypt("pw", "abcxyz").text);
  EXPECT_TRUE(std::equal(a.begin(), a.begin() + 36, b.begin()));
  EXPECT_NE(a, b);
}

TEST_F(PasswordEncryption, ReaderIgnoresTheUnusedIvBytesAndWhiteSpace) {
  Bytes frame = Base64_Decode(encrypt("pw", "some text").text);
  for (int i = 16; i < 32; ++i) frame[i] = static_cast<unsigned char>(0x41 + i);
  std::string wrapped = Base64_Encode(frame);
  wrapped.insert(20, "\r\n ");
  EXPECT_EQ(decrypt("pw", wrapped).text, "some text");
  // A frame of 34 bytes ends in two pads; a line break between them changes nothing.
  std::string two_pads = encrypt("pw", "x").text;
  ASSERT_EQ(two_pads.substr(two_pads.size() - 2), "==");
  two_pads.insert(two_pads.size() - 1, "\r");
  const auto unwrapped = decrypt("pw", two_pads);
  EXPECT_EQ(unwrapped.code, 0);
  EXPECT_EQ(unwrapped.text, "x");
}

// A password whose derived IV holds 0x0D: the frame holds 0x0A there and still decrypts.
TEST_F(PasswordEncryption, IvCarriageReturnsBecomeLineFeeds) {
  std::string password;
  Bytes iv;
  for (int n = 0; password.empty(); ++n) {
    std::string key;
    GenerateKeyAndInputVector("pw" + std::to_string(n), key, iv);
    if (std::find(iv.begin(), iv.begin() + 16, 0x0D) != iv.begin() + 16)
      password = "pw" + std::to_string(n);
  }
  const auto stored = encrypt(password, "text");
  const Bytes frame = Base64_Decode(stored.text);
  EXPECT_EQ(std::find(frame.begin(), frame.end(), 0x0D) - frame.begin(), 32);
  EXPECT_EQ(decrypt(password, stored.text).text, "text");
}

TEST_F(PasswordEncryption, Failures) {
  // No separator at all, and a separator too early for the field to hold an IV.
  const std::string no_separator = Base64_Encode(std::string(40, 'x'));
  EXPECT_EQ(decrypt("pw", no_separator).last_error, 14004);
  EXPECT_EQ(decrypt("pw", Base64_Encode(std::string(5, 'x') + "\r" + "ciphertext")).last_error,
            14004);
  const auto not_base64 = decrypt("pw", "not base64!");
  EXPECT_EQ(not_base64.code, -1);
  EXPECT_EQ(not_base64.last_error, -1);
  // A wrong password is not detected as such: other bytes, or text that is no UTF-8.
  const auto wrong = decrypt("other", encrypt("pw", "a secret text").text);
  EXPECT_TRUE(wrong.last_error == 0 || wrong.last_error == 10100) << wrong.last_error;
  EXPECT_NE(wrong.text, "a secret text");
  // Text ends at a zero character.
  EXPECT_EQ(decrypt("pw", encrypt("pw", std::string("ab\0cd", 5)).text).text, "ab");
}

}  // namespace
