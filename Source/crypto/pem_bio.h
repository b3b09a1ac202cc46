// PEM text of certificates and keys through an OpenSSL memory BIO. Bytes written stay
// pending until extracted; extracting consumes them. Failures raise VLPlugin_Exception with
// the library's error code (see throw_openssl_error).
#pragma once

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <string>

#include "crypto/openssl_owners.h"

class VLBio {
 public:
  VLBio();

  // Every pending byte; empty when nothing is pending.
  std::string extract();
  // The certificate as PEM.
  std::string extract(X509& certificate);
  // An RSA private key, unencrypted, in its PKCS#1 form ("RSA PRIVATE KEY").
  std::string extract_rsa_private_key(EVP_PKEY& key);
  // A private key, unencrypted, in its PKCS#8 form ("PRIVATE KEY").
  std::string extract(EVP_PKEY& key);

 private:
  BioPtr buffer_;
};
