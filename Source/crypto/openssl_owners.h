// RAII owners of OpenSSL objects: a unique_ptr whose deleter is the object's free function.
#pragma once

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>

// Ties each OpenSSL object to its free function through the deleter's type, so the function is
// fixed at compile time and no pointer to it is stored.
template <class T, void (*Free)(T*)>
struct OpenSSLFree {
  void operator()(T* object) const noexcept { Free(object); }
};

// unique_ptr skips the deleter when it holds null, so a failed fetch or allocation can be wrapped
// at once and tested afterwards.
template <class T, void (*Free)(T*)>
using openssl_ptr = std::unique_ptr<T, OpenSSLFree<T, Free>>;

using DigestPtr = openssl_ptr<EVP_MD, EVP_MD_free>;
using CipherPtr = openssl_ptr<EVP_CIPHER, EVP_CIPHER_free>;
using DigestContextPtr = openssl_ptr<EVP_MD_CTX, EVP_MD_CTX_free>;
using CipherContextPtr = openssl_ptr<EVP_CIPHER_CTX, EVP_CIPHER_CTX_free>;
using MacPtr = openssl_ptr<EVP_MAC, EVP_MAC_free>;
using MacContextPtr = openssl_ptr<EVP_MAC_CTX, EVP_MAC_CTX_free>;
using KeyPtr = openssl_ptr<EVP_PKEY, EVP_PKEY_free>;
using BioPtr = openssl_ptr<BIO, BIO_free_all>;
using CertificatePtr = openssl_ptr<X509, X509_free>;
