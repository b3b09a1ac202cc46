// Encryption and decryption with any cipher OpenSSL knows by name, raw key and IV.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "crypto/byte_input.h"
#include "crypto/openssl_owners.h"

namespace vl_code {
constexpr int kUnknownCipher = 17010;
constexpr int kEncryptSetup = 17011;
constexpr int kEncryptUpdate = 17012;
constexpr int kEncryptFinal = 17013;
constexpr int kDecryptSetup = 17015;
constexpr int kDecryptUpdate = 17016;
constexpr int kDecryptFinal = 17017;
constexpr int kByteInputTooLong = 17018;
constexpr int kKeyLengthRefused = 17019;
constexpr int kWrongIvLength = 17020;
}  // namespace vl_code

// The empty name is AES-256-CFB128. A name found nowhere, and the AEAD ciphers (GCM, CCM,
// OCB, chacha20-poly1305: their tag cannot travel through these functions, and without it
// some decrypt unchecked), raise 17010.
CipherPtr cipher_algorithm_by_name(const std::string& name);

// The same runs over `size` bytes that the input hands over in pieces (no more than size).
std::vector<unsigned char> CipherEncrypt(const std::string& cipher_name, std::size_t size,
                                         const ByteInput& read,
                                         const std::vector<unsigned char>& key,
                                         const std::vector<unsigned char>& iv, bool padding);
std::vector<unsigned char> CipherDecrypt(const std::string& cipher_name, std::size_t size,
                                         const ByteInput& read,
                                         const std::vector<unsigned char>& key,
                                         const std::vector<unsigned char>& iv, bool padding);

std::vector<unsigned char> CipherEncrypt(const std::string& cipher_name,
                                         const std::vector<unsigned char>& data,
                                         const std::vector<unsigned char>& key,
                                         const std::vector<unsigned char>& iv, bool padding);
std::vector<unsigned char> CipherDecrypt(const std::string& cipher_name,
                                         const std::vector<unsigned char>& data,
                                         const std::vector<unsigned char>& key,
                                         const std::vector<unsigned char>& iv, bool padding);
