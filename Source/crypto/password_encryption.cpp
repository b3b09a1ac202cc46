#include "crypto/password_encryption.h"

#include <openssl/evp.h>

#include <algorithm>
#include <climits>

#include "core/errors.h"
#include "crypto/base64.h"
#include "crypto/openssl_library.h"

namespace {

constexpr int kDerivationRounds = 5;

// One direction of AES-256-CFB128 over all the bytes (a stream mode: as many bytes out as
// in). Inputs beyond what one update call takes go through in pieces.
std::vector<unsigned char> run_cfb(const unsigned char* key, const unsigned char* iv,
                                   const unsigned char* input, std::size_t size, int encrypt,
                                   int step_failure) {
  const CipherPtr cipher = fetch_cipher("AES-256-CFB");
  const CipherContextPtr context(EVP_CIPHER_CTX_new());
  if (cipher == nullptr || context == nullptr) throw std::bad_alloc();
  if (EVP_CipherInit_ex2(context.get(), cipher.get(), key, iv, encrypt, nullptr) != 1)
    throw VLPlugin_Exception(vl_code::kPasswordCipherSetup);
  std::vector<unsigned char> out(size);
  std::size_t done = 0;
  while (done < size) {
    const int piece = static_cast<int>(std::min<std::size_t>(size - done, INT_MAX / 2));
    int written = 0;
    if (EVP_CipherUpdate(context.get(), out.data() + done, &written, input + done, piece) != 1 ||
        written != piece)
      throw VLPlugin_Exception(step_failure);
    done += static_cast<std::size_t>(piece);
  }
  unsigned char tail[EVP_MAX_BLOCK_LENGTH];
  int written = 0;
  if (EVP_CipherFinal_ex(context.get(), tail, &written) != 1 || written != 0)
    throw VLPlugin_Exception(step_failure);
  return out;
}

// The helpers take any strings; too short a key or IV never reaches the cipher.
void check_key_and_iv(const std::string& key, const std::vector<unsigned char>& iv) {
  if (key.size() < kPasswordKeySize || iv.size() < kPasswordIvSize)
    throw VLPlugin_Exception(vl_code::kPasswordCipherSetup);
}

std::string derived_key(const std::string& password) {
  std::string key;
  std::vector<unsigned char> iv;
  GenerateKeyAndInputVector(password, key, iv);
  return key;
}

}  // namespace

void GenerateKeyAndInputVector(const std::string& password, std::string& key,
                               std::vector<unsigned char>& iv) {
  const CipherPtr cipher = fetch_cipher("AES-256-CBC");
  const DigestPtr digest = fetch_digest("SHA1");
  if (cipher == nullptr || digest == nullptr) throw std::bad_alloc();
  unsigned char key_bytes[EVP_MAX_KEY_LENGTH];
  unsigned char iv_bytes[EVP_MAX_IV_LENGTH] = {};
  // An empty password still goes as a real pointer: the derivation misreads null.
  if (password.size() > INT_MAX ||
      EVP_BytesToKey(cipher.get(), digest.get(), nullptr, bytes_or_empty(password),
                     static_cast<int>(password.size()), kDerivationRounds, key_bytes,
                     iv_bytes) != static_cast<int>(kPasswordKeySize))
    throw VLPlugin_Exception(vl_code::kKeyDerivationFailed);
  key.assign(reinterpret_cast<const char*>(key_bytes), kPasswordKeySize);
  iv.assign(kIvFieldSize, 0);
  std::copy_n(iv_bytes, kPasswordIvSize, iv.begin());
}

std::vector<unsigned char> Encrypt_AES(const std::string& key, const std::string& plaintext,
                                       const std::vector<unsigned char>& iv) {
  check_key_and_iv(key, iv);
  return run_cfb(reinterpret_cast<const unsigned char*>(key.data()), iv.data(),
                 reinterpret_cast<const unsigned char*>(plaintext.data()), plaintext.size(), 1,
                 vl_code::kPasswordEncryptFailed);
}

std::vector<unsigned char> Decrypt_AES(const std::string& key,
                                       const std::vector<unsigned char>& ciphertext,
                                       const std::vector<unsigned char>& iv) {
  if (ciphertext.empty()) return {};
  check_key_and_iv(key, iv);
  return run_cfb(reinterpret_cast<const unsigned char*>(key.data()), iv.data(), ciphertext.data(),
                 ciphertext.size(), 0, vl_code::kPasswordDecryptFailed);
}

std::string encrypt_text_with_password(const std::string& password, const std::string& text) {
  std::string key;
  std::vector<unsigned char> iv;
  GenerateKeyAndInputVector(password, key, iv);
  // The first 0x0D of a frame must be the separator; the replaced IV is the one used, so a
  // reader taking the IV from the frame finds it.
  std::replace(iv.begin(), iv.end(), kFrameSeparator, static_cast<unsigned char>(0x0A));
  std::vector<unsigned char> frame = iv;
  frame.push_back(kFrameSeparator);
  const std::vector<unsigned char> ciphertext = Encrypt_AES(key, text, iv);
  frame.insert(frame.end(), ciphertext.begin(), ciphertext.end());
  return Base64_Encode(frame);
}

std::vector<unsigned char> decrypt_text_with_password(const std::string& password,
                                                      const std::string& stored) {
  const std::string key = derived_key(password);
  const std::vector<unsigned char> frame = Base64_Decode(stored);
  const auto separator = std::find(frame.begin(), frame.end(), kFrameSeparator);
  // No separator, or one too early for the field to hold an IV: no stored text.
  if (separator == frame.end() || separator - frame.begin() < static_cast<long>(kPasswordIvSize))
    throw VLPlugin_Exception(vl_code::kNotAStoredText);
  const std::vector<unsigned char> iv(frame.begin(), separator);
  return Decrypt_AES(key, std::vector<unsigned char>(separator + 1, frame.end()), iv);
}
