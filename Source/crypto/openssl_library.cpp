#include "crypto/openssl_library.h"

#include <openssl/crypto.h>
#include <openssl/provider.h>

#include <memory>
#include <new>

namespace {

// Frees the providers and then the context when the plug-in is unloaded.
class CryptoLibrary {
 public:
  CryptoLibrary() : context_(OSSL_LIB_CTX_new()) {
    if (context_ == nullptr) return;
    // Without the legacy module (a library built without it) its names are simply not
    // found; "default" alone still serves everything current.
    legacy_ = OSSL_PROVIDER_load(context_, "legacy");
    default_ = OSSL_PROVIDER_load(context_, "default");
  }
  ~CryptoLibrary() {
    if (legacy_ != nullptr) OSSL_PROVIDER_unload(legacy_);
    if (default_ != nullptr) OSSL_PROVIDER_unload(default_);
    OSSL_LIB_CTX_free(context_);
  }
  CryptoLibrary(const CryptoLibrary&) = delete;
  CryptoLibrary& operator=(const CryptoLibrary&) = delete;

  OSSL_LIB_CTX* context() const { return context_; }

 private:
  OSSL_LIB_CTX* context_;
  OSSL_PROVIDER* legacy_ = nullptr;
  OSSL_PROVIDER* default_ = nullptr;
};

}  // namespace

OSSL_LIB_CTX* crypto_library() {
  // The once-guard of the process-wide set-up: a function-local static.
  static const CryptoLibrary library;
  if (library.context() == nullptr) throw std::bad_alloc();
  return library.context();
}

DigestPtr fetch_digest(const std::string& name) {
  return DigestPtr(EVP_MD_fetch(crypto_library(), name.c_str(), nullptr));
}

CipherPtr fetch_cipher(const std::string& name) {
  return CipherPtr(EVP_CIPHER_fetch(crypto_library(), name.c_str(), nullptr));
}

ThreadDefaultLibrary::ThreadDefaultLibrary()
    : previous_(OSSL_LIB_CTX_set0_default(crypto_library())) {
  if (previous_ == nullptr) throw std::bad_alloc();
}

ThreadDefaultLibrary::~ThreadDefaultLibrary() { OSSL_LIB_CTX_set0_default(previous_); }

namespace {
const unsigned char kNoBytes = 0;
}

const unsigned char* bytes_or_empty(const std::vector<unsigned char>& bytes) {
  return bytes.empty() ? &kNoBytes : bytes.data();
}

const unsigned char* bytes_or_empty(const std::string& bytes) {
  return bytes.empty() ? &kNoBytes : reinterpret_cast<const unsigned char*>(bytes.data());
}
