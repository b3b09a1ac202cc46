#include "net/xero_keys.h"

#include <openssl/err.h>
#include <openssl/pem.h>

#include <cstddef>

#include "crypto/openssl_errors.h"
#include "crypto/openssl_library.h"
#include "crypto/openssl_owners.h"
#include "crypto/pem_bio.h"

namespace {

constexpr std::size_t kKeyBits = 2048;

int no_passphrase(char*, int, int, void*) { return 0; }

}  // namespace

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

bool is_rsa_signing_key(const std::string& pem) {
  const BioPtr bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  if (bio == nullptr) return false;
  const KeyPtr key(PEM_read_bio_PrivateKey_ex(bio.get(), nullptr, no_passphrase, nullptr,
                                              crypto_library(), nullptr));
  ERR_clear_error();
  return key != nullptr && EVP_PKEY_is_a(key.get(), "RSA") == 1;
}
