// RSA signatures (PKCS#1 v1.5 over a named digest) with keys given as PEM text.
#pragma once

#include <string>
#include <vector>

#include "crypto/byte_input.h"
#include "crypto/openssl_owners.h"

namespace vl_code {
constexpr int kKeyBufferFailed = 17000;
constexpr int kNoPrivateKey = 17001;
constexpr int kNoPublicKey = 17002;
constexpr int kSignDigestFailed = 17003;
constexpr int kSignFinalFailed = 17004;
constexpr int kVerifyInitFailed = 17005;
constexpr int kVerifyUpdateFailed = 17006;
constexpr int kUnknownDigest = 17007;
}  // namespace vl_code

// The empty name is SHA-256; a name found nowhere raises 17007.
DigestPtr digest_algorithm_by_name(const std::string& name);

// The PEM passphrase callback; the user data is the passphrase (a std::string). One longer
// than the buffer the library offers gives no passphrase (0).
int PassphraseCallback(char* buffer, int size, int rwflag, void* user_data);

// The private key is an RSA key in PEM, PKCS#1 or PKCS#8, plain or protected by the
// passphrase; anything else (a wrong passphrase, another kind of key) raises 17001.
// The same over data handed over in pieces.
std::vector<unsigned char> SignatureGenerate_RSA(const ByteInput& data,
                                                 const std::string& private_key_pem,
                                                 const std::string& digest_name,
                                                 const std::string& passphrase);
bool SignatureVerify_RSA(const ByteInput& data, const std::string& public_key_pem,
                         const std::vector<unsigned char>& signature,
                         const std::string& digest_name);

std::vector<unsigned char> SignatureGenerate_RSA(const std::vector<unsigned char>& data,
                                                 const std::string& private_key_pem,
                                                 const std::string& digest_name,
                                                 const std::string& passphrase);

// The public key is PEM, PKCS#1 ("RSA PUBLIC KEY") or SubjectPublicKeyInfo; none of either
// raises 17002. A signature that does not verify, for whatever reason, is false.
bool SignatureVerify_RSA(const std::vector<unsigned char>& data, const std::string& public_key_pem,
                         const std::vector<unsigned char>& signature,
                         const std::string& digest_name);
