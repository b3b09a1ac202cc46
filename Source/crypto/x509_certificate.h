// A self-signed X.509 certificate for a key pair: serial number 1, valid from its
// construction for 1825 days, the subject built entry by entry and copied as the issuer,
// no extensions (a version 1 certificate), signed with SHA-256. Failures raise
// VLPlugin_Exception with the library's error code (see throw_openssl_error).
#pragma once

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <string>

#include "crypto/openssl_owners.h"

class VLX509 {
 public:
  VLX509();

  // The key pair stays the caller's: it must live until generate has returned.
  void set_private_key(EVP_PKEY& key);
  // Appends field=value to the subject as its own RDN; the field is an OpenSSL short or
  // long name or a dotted OID, the value UTF-8. Either empty: nothing happens.
  void add_name_entry(const std::string& field, const std::string& value);
  // Sets the issuer to the subject, signs, and answers the certificate as PEM.
  std::string generate();

 private:
  CertificatePtr certificate_;
  X509_NAME* subject_ = nullptr;     // the certificate's own
  EVP_PKEY* signing_key_ = nullptr;  // borrowed
};
