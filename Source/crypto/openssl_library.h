// The plug-in's own OpenSSL library context. The older algorithms users name (bf-cbc,
// des, rc4, md4, whirlpool, ...) live in OpenSSL's "legacy" provider; it is loaded, with
// "default", into this context alone and never into the default context, which the host
// process and its other libraries (TLS among them) share. Set up once per process.
#pragma once

#include <openssl/types.h>

#include <string>
#include <vector>

#include "crypto/openssl_owners.h"

OSSL_LIB_CTX* crypto_library();

// An algorithm of the plug-in's context by its OpenSSL name or alias; null when none.
DigestPtr fetch_digest(const std::string& name);
CipherPtr fetch_cipher(const std::string& name);

// For its lifetime, the plug-in's context is the calling thread's default, so libraries
// that ask the default context for an algorithm (PoDoFo asks for RC4) find the plug-in's
// providers; the thread's previous default comes back at the end. Nothing is loaded into
// the process's shared default context.
class ThreadDefaultLibrary {
 public:
  ThreadDefaultLibrary();
  ~ThreadDefaultLibrary();
  ThreadDefaultLibrary(const ThreadDefaultLibrary&) = delete;
  ThreadDefaultLibrary& operator=(const ThreadDefaultLibrary&) = delete;

 private:
  OSSL_LIB_CTX* previous_;
};

// The bytes' address, or a real one for no bytes: OpenSSL misreads a null pointer with a
// zero length in places (key derivation, HMAC keys).
const unsigned char* bytes_or_empty(const std::vector<unsigned char>& bytes);
const unsigned char* bytes_or_empty(const std::string& bytes);
