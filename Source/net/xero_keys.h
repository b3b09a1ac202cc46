// The key pair of the Xero request signer: a new RSA key with a self-signed certificate.
#pragma once

#include <string>

#include "crypto/x509_certificate.h"

// A 2048-bit RSA key (exponent 65537) given to the certificate; answers the key as
// unencrypted PKCS#8 PEM followed by the certificate's PEM. A failure raises
// VLPlugin_Exception with the library's error code, never 0.
std::string xero_generate_key_pair(VLX509& certificate);

// Whether the PEM text holds an unencrypted RSA private key (PKCS#1 or PKCS#8), the only
// key RSA-SHA1 signing can use. Read without a passphrase: an encrypted key is refused
// here rather than asked for on the terminal by the signer.
bool is_rsa_signing_key(const std::string& pem);
