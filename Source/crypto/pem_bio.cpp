/*
 * Turns OpenSSL objects into PEM text by writing them into a memory BIO and draining it. Each
 * writer clears the error queue first, so a failure reports its own error, and ends in the plain
 * extract.
 */
#include "crypto/pem_bio.h"

#include <openssl/pem.h>

#include "crypto/openssl_errors.h"

VLBio::VLBio() {
  ERR_clear_error();
  buffer_.reset(BIO_new(BIO_s_mem()));
  if (buffer_ == nullptr) throw_openssl_error();
}

std::string VLBio::extract() {
  const std::size_t pending = BIO_ctrl_pending(buffer_.get());
  std::string text(pending, '\0');
  if (pending == 0) return text;
  // BIO_read may return zero or less, hence the resize below.
  const int read = BIO_read(buffer_.get(), text.data(), static_cast<int>(pending));
  text.resize(read > 0 ? static_cast<std::size_t>(read) : 0);
  return text;
}

std::string VLBio::extract(X509& certificate) {
  ERR_clear_error();
  if (PEM_write_bio_X509(buffer_.get(), &certificate) != 1) throw_openssl_error();
  return extract();
}

std::string VLBio::extract_rsa_private_key(EVP_PKEY& key) {
  ERR_clear_error();
  // The traditional writer would give an EC key its own PEM form, so the key type is checked
  // first.
  if (EVP_PKEY_is_a(&key, "RSA") != 1 ||
      PEM_write_bio_PrivateKey_traditional(buffer_.get(), &key, nullptr, nullptr, 0, nullptr,
                                           nullptr) != 1)
    throw_openssl_error();
  return extract();
}

std::string VLBio::extract(EVP_PKEY& key) {
  ERR_clear_error();
  if (PEM_write_bio_PKCS8PrivateKey(buffer_.get(), &key, nullptr, nullptr, 0, nullptr,
                                    nullptr) != 1)
    throw_openssl_error();
  return extract();
}
