// Cryptography through the built vlhost and libvelmora.so: registered names, defaults and
// the error codes a user sees.
#include <gtest/gtest.h>

#include <string>

#include "process/run_program.h"

// Passes digest, encoding and cipher calls to the host and compares the printed answers, then
// provokes failures and looks for their codes. The ciphers are checked by decrypting what was just
// encrypted, so no ciphertext is fixed here.
TEST(CryptoE2E, DigestsEncodingsAndPasswordTextThroughTheHost) {
  const auto out = vltest_process::vlhost(
      {"VL_MessageDigest ( \"abc\" )", "VL_MessageDigest ( \"\" ; 1 ; 2 )",
       "VL_Base64_Encode_Deprecated ( \"A\" )", "VL_XOR ( \"AB\" ; 257 )",
       "VL_Decrypt_AES ( \"pw\" ; VL_Encrypt_AES ( \"pw\" ; \"caf\xC3\xA9 \xC2\xB6 au lait\" ) )",
       "VL_CipherDecrypt ( \"aes-128-cbc\" ; VL_CipherEncrypt ( \"aes-128-cbc\" ; \"00FF\" ; "
       "\"000102030405060708090A0B0C0D0E0F\" ; \"000102030405060708090A0B0C0D0E0F\" ) ; "
       "\"000102030405060708090A0B0C0D0E0F\" ; \"000102030405060708090A0B0C0D0E0F\" )"});
  EXPECT_EQ(out.status, 0) << out.err;
  // The first digest shows the defaults, SHA-256 in hex. For VL_XOR, 257 is 0x0101, so the bytes
  // 41 42 become 40 43.
  EXPECT_EQ(out.out,
            "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD\n"
            "1B2M2Y8AsgTpgAmY7PhCfg==\nQQ==\n4043\ncaf\xC3\xA9 \n au lait\n00FF\n");
}

TEST(CryptoE2E, FailuresReportTheirCodes) {
  const auto out = vltest_process::vlhost(
      {"VL_MessageDigest ( \"abc\" ; 3 )", "VL_MessageDigest ( \"abc\" ; 4 )",
       "VL_CipherEncrypt ( \"aes-128-gcm\" ; \"00\" ; \"00\" )",
       "VL_SignatureGenerateRSA ( \"data\" ; \"no key\" )"});
  EXPECT_EQ(out.status, 1);
  // All four failures come from one run, so each code is searched for within the collected error
  // text.
  EXPECT_NE(out.err.find("error: 15000"), std::string::npos) << out.err;
  EXPECT_NE(out.err.find("error: 3"), std::string::npos);
  EXPECT_NE(out.err.find("error: 17010"), std::string::npos);
  EXPECT_NE(out.err.find("error: 17001"), std::string::npos);
}
