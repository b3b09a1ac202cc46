#include "crypto/named_ciphers.h"

#include <openssl/evp.h>
#include <openssl/obj_mac.h>

#include <climits>
#include <cstddef>
#include <new>
#include <optional>

#include "core/errors.h"
#include "crypto/openssl_library.h"

namespace {

constexpr std::size_t kMaxInput = 2147483616;  // 2^31 - 32: update and final stay in an int
// Room for the extra block that padding can add. The longest accepted input, 2147483615 bytes,
// plus 32 is exactly the largest 32-bit int.
constexpr std::size_t kOutputSlack = 32;

// The failure codes of one direction, so the shared routine can report encryption and decryption
// apart.
struct Codes {
  int setup, update, final;
};
constexpr Codes kEncrypt{vl_code::kEncryptSetup, vl_code::kEncryptUpdate, vl_code::kEncryptFinal};
constexpr Codes kDecrypt{vl_code::kDecryptSetup, vl_code::kDecryptUpdate, vl_code::kDecryptFinal};

struct KeyBounds {
  std::size_t shortest, longest;
};

// The key lengths a variable-length cipher uses whole. OpenSSL takes longer keys and reads
// only their first bytes (and CAST5 pads short ones), with no call that tells the bounds:
// these are the algorithms' own. (The providers' ciphers do not report the variable-length
// flag either; their numeric ids tell the algorithm in every mode.)
std::optional<KeyBounds> variable_key_bounds(const EVP_CIPHER& cipher) {
  switch (EVP_CIPHER_get_nid(&cipher)) {
    case NID_cast5_cbc: case NID_cast5_ecb: case NID_cast5_cfb64: case NID_cast5_ofb64:
      return KeyBounds{5, 16};
    case NID_bf_cbc: case NID_bf_ecb: case NID_bf_cfb64: case NID_bf_ofb64:
      return KeyBounds{1, 72};
    case NID_rc2_cbc: case NID_rc2_ecb: case NID_rc2_cfb64: case NID_rc2_ofb64:
    case NID_rc2_40_cbc: case NID_rc2_64_cbc:
      return KeyBounds{1, 128};
    case NID_rc4: case NID_rc4_40:
      return KeyBounds{1, 256};
    default:
      return std::nullopt;
  }
}

bool key_length_fits(const EVP_CIPHER& cipher, std::size_t length) {
  const auto bounds = variable_key_bounds(cipher);
  return !bounds || (length >= bounds->shortest && length <= bounds->longest);
}

// Modes whose update takes the whole input in one call: XTS makes its tweak from the IV
// anew for each call, ciphertext stealing and key wrap treat each call's bytes as a whole
// message (and refuse a second), CCM and SIV take one message per key and IV. CTS ciphers
// report the CBC mode and carry a flag of their own.
bool takes_input_in_one_update(const EVP_CIPHER& cipher) {
  switch (EVP_CIPHER_get_mode(&cipher)) {
    case EVP_CIPH_XTS_MODE: case EVP_CIPH_WRAP_MODE: case EVP_CIPH_CCM_MODE:
    case EVP_CIPH_SIV_MODE:
      return true;
    default:
      return (EVP_CIPHER_get_flags(&cipher) & EVP_CIPH_FLAG_CTS) != 0;
  }
}

// The checks run in this order; callers rely on the codes it gives.
std::vector<unsigned char> run_cipher(const std::string& cipher_name, std::size_t size,
                                      const ByteInput& read,
                                      const std::vector<unsigned char>& key,
                                      const std::vector<unsigned char>& iv, bool padding,
                                      int encrypt, const Codes& codes) {
  const CipherPtr cipher = cipher_algorithm_by_name(cipher_name);
  const int iv_length = EVP_CIPHER_get_iv_length(cipher.get());
  if (iv_length > 0 && iv.size() != static_cast<std::size_t>(iv_length))
    throw VLPlugin_Exception(vl_code::kWrongIvLength);

  const CipherContextPtr context(EVP_CIPHER_CTX_new());
  if (context == nullptr) throw std::bad_alloc();
  if (EVP_CipherInit_ex2(context.get(), cipher.get(), nullptr, nullptr, encrypt, nullptr) != 1)
    throw VLPlugin_Exception(codes.setup);
  EVP_CIPHER_CTX_set_padding(context.get(), padding ? 1 : 0);
  if (EVP_CIPHER_get_key_length(cipher.get()) > 0) {
    if (key.empty() || key.size() > INT_MAX || !key_length_fits(*cipher, key.size()) ||
        EVP_CIPHER_CTX_set_key_length(context.get(), static_cast<int>(key.size())) != 1)
      throw VLPlugin_Exception(vl_code::kKeyLengthRefused);
  }
  // A cipher without an IV (ECB) takes whatever IV was given and never reads it.
  if (EVP_CipherInit_ex2(context.get(), nullptr, key.empty() ? nullptr : key.data(),
                         iv_length > 0 ? iv.data() : nullptr, encrypt, nullptr) != 1)
    throw VLPlugin_Exception(codes.setup);

  if (size >= kMaxInput) throw VLPlugin_Exception(vl_code::kByteInputTooLong);
  std::vector<unsigned char> out(size + kOutputSlack);
  std::size_t written = 0;
  std::size_t taken = 0;
  const ByteInput input = takes_input_in_one_update(*cipher) ? in_one_piece(read, size) : read;
  input([&](const unsigned char* bytes, std::size_t piece) {
    // More than announced would overrun the room: the input's size is part of its checks.
    if (piece > size - taken) throw VLPlugin_Exception(codes.update);
    taken += piece;
    int made = 0;
    if (EVP_CipherUpdate(context.get(), out.data() + written, &made, bytes,
                         static_cast<int>(piece)) != 1)
      throw VLPlugin_Exception(codes.update);
    written += static_cast<std::size_t>(made);
  });
  if (taken == 0) {
    int made = 0;
    static const unsigned char kNoBytes = 0;
    if (EVP_CipherUpdate(context.get(), out.data(), &made, &kNoBytes, 0) != 1)
      throw VLPlugin_Exception(codes.update);
  }
  int tail = 0;
  if (EVP_CipherFinal_ex(context.get(), out.data() + written, &tail) != 1)
    throw VLPlugin_Exception(codes.final);
  out.resize(written + static_cast<std::size_t>(tail));
  return out;
}

}  // namespace

CipherPtr cipher_algorithm_by_name(const std::string& name) {
  CipherPtr cipher = fetch_cipher(name.empty() ? "AES-256-CFB" : name);
  // The null test must come first, as the flags are read from the fetched cipher.
  if (cipher == nullptr || (EVP_CIPHER_get_flags(cipher.get()) & EVP_CIPH_FLAG_AEAD_CIPHER) != 0)
    throw VLPlugin_Exception(vl_code::kUnknownCipher);
  return cipher;
}

std::vector<unsigned char> CipherEncrypt(const std::string& cipher_name, std::size_t size,
                                         const ByteInput& read,
                                         const std::vector<unsigned char>& key,
                                         const std::vector<unsigned char>& iv, bool padding) {
  return run_cipher(cipher_name, size, read, key, iv, padding, 1, kEncrypt);
}

std::vector<unsigned char> CipherDecrypt(const std::string& cipher_name, std::size_t size,
                                         const ByteInput& read,
                                         const std::vector<unsigned char>& key,
                                         const std::vector<unsigned char>& iv, bool padding) {
  return run_cipher(cipher_name, size, read, key, iv, padding, 0, kDecrypt);
}

std::vector<unsigned char> CipherEncrypt(const std::string& cipher_name,
                                         const std::vector<unsigned char>& data,
                                         const std::vector<unsigned char>& key,
                                         const std::vector<unsigned char>& iv, bool padding) {
  return CipherEncrypt(cipher_name, data.size(), all_of(data), key, iv, padding);
}

std::vector<unsigned char> CipherDecrypt(const std::string& cipher_name,
                                         const std::vector<unsigned char>& data,
                                         const std::vector<unsigned char>& key,
                                         const std::vector<unsigned char>& iv, bool padding) {
  return CipherDecrypt(cipher_name, data.size(), all_of(data), key, iv, padding);
}
