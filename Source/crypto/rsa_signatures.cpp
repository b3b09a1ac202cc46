#include "crypto/rsa_signatures.h"

#include <openssl/decoder.h>
#include <openssl/pem.h>

#include <climits>
#include <cstring>
#include <new>

#include "core/errors.h"
#include "crypto/openssl_errors.h"
#include "crypto/openssl_library.h"

namespace {

using DecoderContextPtr = openssl_ptr<OSSL_DECODER_CTX, OSSL_DECODER_CTX_free>;

// The BIO reads the string's memory in place without copying it, so the PEM text must outlive the
// BIO. The size is checked because OpenSSL takes an int, and a negative length would make it look
// for a terminating zero.
BioPtr key_buffer(const std::string& pem) {
  if (pem.size() > INT_MAX) throw VLPlugin_Exception(vl_code::kKeyBufferFailed);
  BioPtr bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  if (bio == nullptr) throw VLPlugin_Exception(vl_code::kKeyBufferFailed);
  return bio;
}

// Public keys carry no passphrase; without a callback of its own an encrypted block would
// make the library prompt on the terminal of the host process.
int no_passphrase(char*, int, int, void*) { return 0; }

// The first "RSA PUBLIC KEY" block of the buffer (other blocks skipped), or null.
KeyPtr read_pkcs1_public_key(BIO* bio) {
  unsigned char* der = nullptr;
  long length = 0;
  char* name = nullptr;
  if (PEM_bytes_read_bio(&der, &length, &name, PEM_STRING_RSA_PUBLIC, bio, no_passphrase,
                         nullptr) != 1)
    return nullptr;
  EVP_PKEY* key = nullptr;
  // "type-specific" selects the bare PKCS#1 structure. The decoder stores the key through its
  // first argument; when decoding fails the pointer stays null, which is what the caller tests.
  const DecoderContextPtr decoder(OSSL_DECODER_CTX_new_for_pkey(
      &key, "DER", "type-specific", "RSA", EVP_PKEY_PUBLIC_KEY, crypto_library(), nullptr));
  // The decoder advances the cursor, so der keeps the start of the block for OPENSSL_free.
  const unsigned char* cursor = der;
  std::size_t left = static_cast<std::size_t>(length);
  if (decoder != nullptr) OSSL_DECODER_from_data(decoder.get(), &cursor, &left);
  OPENSSL_free(der);
  OPENSSL_free(name);
  return KeyPtr(key);
}

KeyPtr read_public_key(const std::string& pem) {
  const BioPtr bio = key_buffer(pem);
  // A PKCS#1 block wins over a SubjectPublicKeyInfo block, wherever each stands in the text.
  if (KeyPtr key = read_pkcs1_public_key(bio.get())) return key;
  // The first attempt has read the buffer to its end; without the rewind the second reader would
  // find nothing.
  if (BIO_reset(bio.get()) != 1) throw VLPlugin_Exception(vl_code::kNoPublicKey);
  KeyPtr key(PEM_read_bio_PUBKEY_ex(bio.get(), nullptr, no_passphrase, nullptr,
                                    crypto_library(), nullptr));
  if (key == nullptr) throw VLPlugin_Exception(vl_code::kNoPublicKey);
  return key;
}

KeyPtr read_rsa_private_key(const std::string& pem, const std::string& passphrase) {
  const BioPtr bio = key_buffer(pem);
  // The callback's user data is a non-const void pointer, hence the cast; PassphraseCallback only
  // reads the string.
  KeyPtr key(PEM_read_bio_PrivateKey_ex(bio.get(), nullptr, PassphraseCallback,
                                        const_cast<std::string*>(&passphrase), crypto_library(),
                                        nullptr));
  // The PEM reader also accepts other kinds of key, such as EC, so the type is checked here.
  if (key == nullptr || EVP_PKEY_is_a(key.get(), "RSA") != 1)
    throw VLPlugin_Exception(vl_code::kNoPrivateKey);
  return key;
}

// A thread's last decoded keys. Decoding a PEM key takes locks the whole library shares,
// so a host calling from many threads with the same keys would wait on them every call;
// each thread keeps the key it decoded last (keys are never shared between threads).
struct LastPrivateKey {
  std::string pem;
  std::string passphrase;
  KeyPtr key;
};
struct LastPublicKey {
  std::string pem;
  KeyPtr key;
};
thread_local LastPrivateKey t_private_key;
thread_local LastPublicKey t_public_key;

EVP_PKEY* private_key_of(const std::string& pem, const std::string& passphrase) {
  LastPrivateKey& last = t_private_key;
  if (last.key == nullptr || last.pem != pem || last.passphrase != passphrase) {
    last.key.reset();
    last.key = read_rsa_private_key(pem, passphrase);
    last.pem = pem;
    last.passphrase = passphrase;
  }
  return last.key.get();
}

EVP_PKEY* public_key_of(const std::string& pem) {
  LastPublicKey& last = t_public_key;
  if (last.key == nullptr || last.pem != pem) {
    last.key.reset();
    last.key = read_public_key(pem);
    last.pem = pem;
  }
  return last.key.get();
}

}  // namespace

DigestPtr digest_algorithm_by_name(const std::string& name) {
  DigestPtr digest = fetch_digest(name.empty() ? "SHA2-256" : name);
  if (digest == nullptr) throw VLPlugin_Exception(vl_code::kUnknownDigest);
  return digest;
}

int PassphraseCallback(char* buffer, int size, int rwflag, void* user_data) {
  const auto& passphrase = *static_cast<const std::string*>(user_data);
  // The sign is tested before the cast, which would turn -1 into a huge size. With a buffer of
  // 1024, a passphrase of 1024 bytes is copied whole and one of 1025 gives 0 instead of being cut
  // short.
  if (size < 0 || passphrase.size() > static_cast<std::size_t>(size)) return 0;
  std::memcpy(buffer, passphrase.data(), passphrase.size());
  return static_cast<int>(passphrase.size());
}

std::vector<unsigned char> SignatureGenerate_RSA(const std::vector<unsigned char>& data,
                                                 const std::string& private_key_pem,
                                                 const std::string& digest_name,
                                                 const std::string& passphrase) {
  return SignatureGenerate_RSA(all_of(data), private_key_pem, digest_name, passphrase);
}

bool SignatureVerify_RSA(const std::vector<unsigned char>& data, const std::string& public_key_pem,
                         const std::vector<unsigned char>& signature,
                         const std::string& digest_name) {
  return SignatureVerify_RSA(all_of(data), public_key_pem, signature, digest_name);
}

std::vector<unsigned char> SignatureGenerate_RSA(const ByteInput& data,
                                                 const std::string& private_key_pem,
                                                 const std::string& digest_name,
                                                 const std::string& passphrase) {
  // A key that fails to read leaves entries in the thread's queue; none outlives the call.
  const ErrorQueueClearer clearer;
  EVP_PKEY* const key = private_key_of(private_key_pem, passphrase);
  const DigestContextPtr context(EVP_MD_CTX_new());
  if (context == nullptr) throw std::bad_alloc();
  const DigestPtr digest = digest_algorithm_by_name(digest_name);
  // The _ex form fetches the digest and the signature in the plug-in's context; the plain
  // one asks the default context, which may lack the legacy digests (md4, ...).
  if (EVP_DigestSignInit_ex(context.get(), nullptr, EVP_MD_get0_name(digest.get()),
                            crypto_library(), nullptr, key, nullptr) != 1)
    throw VLPlugin_Exception(vl_code::kSignDigestFailed);
  data([&](const unsigned char* bytes, std::size_t size) {
    if (EVP_DigestSignUpdate(context.get(), bytes, size) != 1)
      throw VLPlugin_Exception(vl_code::kSignDigestFailed);
  });
  std::vector<unsigned char> signature(static_cast<std::size_t>(EVP_PKEY_get_size(key)));
  std::size_t length = signature.size();
  if (EVP_DigestSignFinal(context.get(), signature.data(), &length) != 1 || length == 0)
    throw VLPlugin_Exception(vl_code::kSignFinalFailed);
  signature.resize(length);
  return signature;
}

bool SignatureVerify_RSA(const ByteInput& data, const std::string& public_key_pem,
                         const std::vector<unsigned char>& signature,
                         const std::string& digest_name) {
  const ErrorQueueClearer clearer;
  EVP_PKEY* const key = public_key_of(public_key_pem);
  const DigestContextPtr context(EVP_MD_CTX_new());
  if (context == nullptr) throw std::bad_alloc();
  const DigestPtr digest = digest_algorithm_by_name(digest_name);
  if (EVP_DigestVerifyInit_ex(context.get(), nullptr, EVP_MD_get0_name(digest.get()),
                              crypto_library(), nullptr, key, nullptr) != 1)
    throw VLPlugin_Exception(vl_code::kVerifyInitFailed);
  data([&](const unsigned char* bytes, std::size_t size) {
    if (EVP_DigestVerifyUpdate(context.get(), bytes, size) != 1)
      throw VLPlugin_Exception(vl_code::kVerifyUpdateFailed);
  });
  return EVP_DigestVerifyFinal(context.get(), bytes_or_empty(signature), signature.size()) == 1;
}
