/*
 * Makes an RSA key, hands it to the certificate and returns both as PEM text.
 */
#include "net/xero_keys.h"

#include <cstddef>

#include "crypto/openssl_errors.h"
#include "crypto/openssl_library.h"
#include "crypto/openssl_owners.h"
#include "crypto/pem_bio.h"

namespace {
constexpr std::size_t kKeyBits = 2048;
}

std::string xero_generate_key_pair(VLX509& certificate) {
  // Empties OpenSSL's error queue, so a failure below is not reported with an older error.
  ERR_clear_error();
  const KeyPtr key(EVP_PKEY_Q_keygen(crypto_library(), nullptr, "RSA", kKeyBits));
  if (key == nullptr) throw_openssl_error();
  certificate.set_private_key(*key);
  std::string pem = VLBio().extract(*key);
  pem += certificate.generate();
  return pem;
}
