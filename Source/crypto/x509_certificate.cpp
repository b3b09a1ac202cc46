/*
 * Builds a self-signed certificate in steps. The constructor sets serial number and validity,
 * set_private_key and add_name_entry fill in key and subject in either order, and generate
 * finishes and signs. The signature covers the contents at that moment, so later changes need
 * another generate.
 */
#include "crypto/x509_certificate.h"

#include <climits>
#include <ctime>

#include "crypto/openssl_errors.h"
#include "crypto/openssl_library.h"
#include "crypto/pem_bio.h"

namespace {
constexpr long kValiditySeconds = 157680000;  // 1825 days
}

VLX509::VLX509() {
  ERR_clear_error();
  certificate_.reset(X509_new_ex(crypto_library(), nullptr));
  if (certificate_ == nullptr) throw_openssl_error();
  // One clock reading serves both dates, so they lie exactly kValiditySeconds apart.
  std::time_t now = std::time(nullptr);
  if (ASN1_INTEGER_set(X509_get_serialNumber(certificate_.get()), 1) != 1 ||
      X509_time_adj_ex(X509_getm_notBefore(certificate_.get()), 0, 0, &now) == nullptr ||
      X509_time_adj_ex(X509_getm_notAfter(certificate_.get()), 0, kValiditySeconds, &now) ==
          nullptr)
    throw_openssl_error();
  subject_ = X509_get_subject_name(certificate_.get());
  if (subject_ == nullptr) throw_openssl_error();
}

void VLX509::set_private_key(EVP_PKEY& key) {
  ERR_clear_error();
  // The certificate holds only the public key, so the pointer to the pair is kept for signing.
  if (X509_set_pubkey(certificate_.get(), &key) != 1) throw_openssl_error();
  signing_key_ = &key;
}

void VLX509::add_name_entry(const std::string& field, const std::string& value) {
  if (field.empty() || value.empty()) return;
  ERR_clear_error();
  if (value.size() > INT_MAX ||
      X509_NAME_add_entry_by_txt(subject_, field.c_str(), MBSTRING_UTF8,
                                 reinterpret_cast<const unsigned char*>(value.data()),
                                 static_cast<int>(value.size()), -1, 0) != 1)
    throw_openssl_error();
}

std::string VLX509::generate() {
  ERR_clear_error();
  // The issuer is a copy of the subject, so it is set only once the entries are in.
  if (X509_set_issuer_name(certificate_.get(), subject_) != 1 || signing_key_ == nullptr)
    throw_openssl_error();
  // SHA-1 signatures are refused by current peers.
  const DigestPtr digest = fetch_digest("SHA2-256");
  // X509_sign returns the signature's length, so 0 means failure.
  if (digest == nullptr || X509_sign(certificate_.get(), signing_key_, digest.get()) == 0)
    throw_openssl_error();
  return VLBio().extract(*certificate_);
}
