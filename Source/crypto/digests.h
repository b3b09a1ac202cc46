// Message digests selected by number, their text forms, and the keyed digest (HMAC).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "crypto/openssl_owners.h"

namespace vl_code {
constexpr int kUnknownDigestId = 15000;
constexpr int kHmacKeyNotDecodable = 16000;
constexpr int kHmacMessageNotDecodable = 16001;
}  // namespace vl_code

// Output encodings of a digest.
constexpr int64_t kDigestBase64 = 2;  // every other value: upper-case hex
// Input encodings of HMAC's key and message.
constexpr int64_t kInputHex = 1;
constexpr int64_t kInputBase64 = 2;  // every other value: the bytes as they are

// 1 MD5, 2 SHA-256, 4 MDC2, 6 SHA-0, 7 SHA-1, 8 SHA-224, 9 SHA-384, 10 SHA-512; any other
// id raises VLPlugin_Exception 15000. MDC2 and SHA-0 are not in this OpenSSL: 3.
DigestPtr message_digest_algorithm(int64_t digest_id);

// Base64 (standard, padded) for encoding 2, otherwise upper-case hex.
std::string encode_digest(const unsigned char* bytes, std::size_t size, int64_t output_encoding);

// The digest of bytes that arrive in pieces. The id is checked (15000) on construction.
class MessageDigester {
 public:
  explicit MessageDigester(int64_t digest_id);
  void add(const void* bytes, std::size_t size);
  // The digest of every byte added, encoded; the digester is then spent.
  std::string finish(int64_t output_encoding);

 private:
  DigestPtr digest_;
  DigestContextPtr context_;
};

// The digest of all the bytes, encoded.
std::string message_digest(const unsigned char* bytes, std::size_t size, int64_t digest_id,
                           int64_t output_encoding);
std::string message_digest(const std::string& text, int64_t digest_id, int64_t output_encoding);

// RFC 2104 over the digest. The key is decoded before the message: 16000 for a key, 16001
// for a message that its input encoding cannot read.
std::string HMAC(const std::string& message, int64_t digest_id, int64_t output_encoding,
                 const std::string& key, int64_t input_encoding);
