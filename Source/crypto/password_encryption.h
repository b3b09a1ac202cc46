// Text encrypted with a password into a storable text: AES-256-CFB128 under a key and IV
// derived from the password alone (EVP_BytesToKey, SHA-1, 5 rounds, no salt), framed as
// Base64 of [32-byte IV field][0x0D][ciphertext]. A legacy format kept because stored texts
// must always decrypt: no salt, no integrity check, one password always gives one key.
#pragma once

#include <string>
#include <vector>

namespace vl_code {
constexpr int kKeyDerivationFailed = 14000;
constexpr int kPasswordCipherSetup = 14001;
constexpr int kPasswordEncryptFailed = 14002;
constexpr int kPasswordDecryptFailed = 14003;
constexpr int kNotAStoredText = 14004;
}  // namespace vl_code

constexpr std::size_t kPasswordKeySize = 32;
constexpr std::size_t kIvFieldSize = 32;  // only the first 16 bytes are the IV
constexpr std::size_t kPasswordIvSize = 16;
constexpr unsigned char kFrameSeparator = 0x0D;

// The 32 key bytes and the 32-byte IV field (derived IV, then zeros) of the password.
void GenerateKeyAndInputVector(const std::string& password, std::string& key,
                               std::vector<unsigned char>& iv);
// AES-256-CFB128 under the key's first 32 and the IV's first 16 bytes.
std::vector<unsigned char> Encrypt_AES(const std::string& key, const std::string& plaintext,
                                       const std::vector<unsigned char>& iv);
std::vector<unsigned char> Decrypt_AES(const std::string& key,
                                       const std::vector<unsigned char>& ciphertext,
                                       const std::vector<unsigned char>& iv);

// The stored text of the text under the password.
std::string encrypt_text_with_password(const std::string& password, const std::string& text);
// The bytes a stored text holds under the password. A wrong password is not detected: it
// gives other bytes. Text that is not Base64 raises std::invalid_argument; a frame without
// a separator, or one whose IV field is shorter than an IV, 14004.
std::vector<unsigned char> decrypt_text_with_password(const std::string& password,
                                                      const std::string& stored);
