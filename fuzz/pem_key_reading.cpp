// Reads arbitrary text as a PEM private key (to sign) and as a PEM public key (to verify):
// no crash, no leak, only the codes of unreadable keys, and nothing left in the thread's
// OpenSSL error queue.
#include <openssl/err.h>

#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "core/errors.h"
#include "crypto/rsa_signatures.h"

namespace {

bool expected_code(int code) {
  return code == 17000 || code == 17001 || code == 17002 || code == 17003 || code == 17004;
}

template <class Work>
void run_checked(Work work) {
  try {
    work();
  } catch (const VLPlugin_Exception& e) {
    if (!expected_code(e.code())) std::abort();
  } catch (const std::bad_alloc&) {
  }
  if (ERR_peek_error() != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size > 1 << 15) return 0;
  const std::string pem(reinterpret_cast<const char*>(data), size);
  const std::vector<unsigned char> message = {'a', 'b', 'c'};
  std::vector<unsigned char> signature;
  run_checked([&] { signature = SignatureGenerate_RSA(message, pem, "", "pw"); });
  run_checked([&] {
    const bool correct = SignatureVerify_RSA(message, pem, signature, "");
    // Only a key read as a public key can confirm a signature, and none was made without
    // a private key.
    if (correct && signature.empty()) std::abort();
  });
  return 0;
}
