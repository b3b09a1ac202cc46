/*
 * Turns a numeric id into an OpenSSL digest and runs it over plain or keyed input. Plain digests,
 * whole or in pieces, go through MessageDigester, which needs its adds before the one finish; HMAC
 * drives OpenSSL's MAC interface itself. Both take their algorithm from message_digest_algorithm
 * and their text form from encode_digest, so ids and output encodings mean the same in each.
 */
#include "crypto/digests.h"

#include <openssl/core_names.h>
#include <openssl/params.h>

#include <stdexcept>
#include <vector>

#include "core/errors.h"
#include "crypto/base64.h"
#include "crypto/hex.h"
#include "crypto/openssl_library.h"

namespace {

// The digest's name in the library, or null for an id of the table this library lacks.
const char* digest_name(int64_t digest_id) {
  // Null and the throw differ for the caller: a listed id without an algorithm ends as
  // kNotAvailable, an unlisted one as kUnknownDigestId.
  switch (digest_id) {
    case 1: return "MD5";
    case 2: return "SHA2-256";
    case 4: return "MDC2";
    case 6: return nullptr;  // SHA-0 left OpenSSL long ago
    case 7: return "SHA1";
    case 8: return "SHA2-224";
    case 9: return "SHA2-384";
    case 10: return "SHA2-512";
    default: throw VLPlugin_Exception(vl_code::kUnknownDigestId);
  }
}

// Bytes of the key or message by the input encoding; a decoding failure raises `code`.
std::vector<unsigned char> decode_input(const std::string& text, int64_t input_encoding,
                                        int code) {
  // Only malformed text is translated to the caller's code; other exceptions, such as a failed
  // allocation, pass through unchanged.
  try {
    if (input_encoding == kInputHex) return hex_decode(text);
    if (input_encoding == kInputBase64) return Base64_Decode(text);
  } catch (const std::invalid_argument&) {
    throw VLPlugin_Exception(code);
  }
  return {text.begin(), text.end()};
}

// OpenSSL's calls here return 1 for success; zero and negative values both count as failure.
void check(int ok) {
  if (ok != 1) throw std::runtime_error("digest failed");
}

}  // namespace

DigestPtr message_digest_algorithm(int64_t digest_id) {
  const char* name = digest_name(digest_id);
  // A null name skips the fetch; a name the library cannot supply also leaves the pointer null, so
  // one test covers both.
  DigestPtr digest(name == nullptr ? nullptr : fetch_digest(name));
  if (digest == nullptr) throw VLPlugin_Exception(vl_code::kNotAvailable);
  return digest;
}

std::string encode_digest(const unsigned char* bytes, std::size_t size, int64_t output_encoding) {
  // A 32-byte SHA-256 digest becomes 44 Base64 characters or 64 hex digits.
  return output_encoding == kDigestBase64 ? Base64_Encode(bytes, size) : hex_upper(bytes, size);
}

MessageDigester::MessageDigester(int64_t digest_id)
    : digest_(message_digest_algorithm(digest_id)), context_(EVP_MD_CTX_new()) {
  if (context_ == nullptr) throw std::bad_alloc();
  check(EVP_DigestInit_ex2(context_.get(), digest_.get(), nullptr));
}

void MessageDigester::add(const void* bytes, std::size_t size) {
  check(EVP_DigestUpdate(context_.get(), bytes, size));
}

std::string MessageDigester::finish(int64_t output_encoding) {
  // EVP_MAX_MD_SIZE bounds the digests OpenSSL offers; length receives the part really written, 20
  // bytes for SHA-1.
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  check(EVP_DigestFinal_ex(context_.get(), out, &length));
  return encode_digest(out, length, output_encoding);
}

std::string message_digest(const unsigned char* bytes, std::size_t size, int64_t digest_id,
                           int64_t output_encoding) {
  MessageDigester digester(digest_id);
  digester.add(bytes, size);
  return digester.finish(output_encoding);
}

std::string message_digest(const std::string& text, int64_t digest_id, int64_t output_encoding) {
  return message_digest(reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                        digest_id, output_encoding);
}

std::string HMAC(const std::string& message, int64_t digest_id, int64_t output_encoding,
                 const std::string& key, int64_t input_encoding) {
  // The id is resolved first, so a bad id is reported ahead of an undecodable key or message.
  const DigestPtr digest = message_digest_algorithm(digest_id);
  const std::vector<unsigned char> key_bytes =
      decode_input(key, input_encoding, vl_code::kHmacKeyNotDecodable);

  const MacPtr mac(EVP_MAC_fetch(crypto_library(), "HMAC", nullptr));
  if (mac == nullptr) throw std::runtime_error("no HMAC");
  const MacContextPtr context(EVP_MAC_CTX_new(mac.get()));
  if (context == nullptr) throw std::bad_alloc();
  // The parameter only points at the name owned by digest, which must therefore outlive the init
  // call. Length 0 lets OpenSSL measure the string itself.
  const OSSL_PARAM params[] = {
      OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST,
                                       const_cast<char*>(EVP_MD_get0_name(digest.get())), 0),
      OSSL_PARAM_construct_end()};
  // An empty vector's data() may be null, which EVP_MAC_init takes as no key given, not as a key
  // of zero length.
  check(EVP_MAC_init(context.get(), bytes_or_empty(key_bytes), key_bytes.size(), params));

  const std::vector<unsigned char> message_bytes =
      decode_input(message, input_encoding, vl_code::kHmacMessageNotDecodable);
  check(EVP_MAC_update(context.get(), bytes_or_empty(message_bytes), message_bytes.size()));
  unsigned char out[EVP_MAX_MD_SIZE];
  std::size_t length = 0;
  check(EVP_MAC_final(context.get(), out, &length, sizeof out));
  return encode_digest(out, length, output_encoding);
}
