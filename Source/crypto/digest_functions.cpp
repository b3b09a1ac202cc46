/*
 * Three host functions read their parameters, do the work inside run_external and leave a text
 * through SetResult. The digest streams its text, while HMAC and XOR read theirs whole.
 */
#include "crypto/digest_functions.h"

#include <string>

#include "core/external_call.h"
#include "core/parameters.h"
#include "core/results.h"
#include "crypto/digests.h"
#include "crypto/hex.h"

namespace {

constexpr int64_t kDefaultDigest = 2;      // SHA-256
constexpr int64_t kDefaultHmacDigest = 7;  // SHA-1
constexpr int64_t kHexOutput = 1;

}  // namespace

VL_EXTERNAL_FUNCTION(VL_MessageDigest) {
  return run_external([&] {
    // The text's UTF-8 bytes digested as the host gives them, a piece at a time.
    const int64_t digest_id = ParameterAsLong(parameters, 1, kDefaultDigest);
    // Built before the text is read, so an unknown id raises 15000 whatever the text holds.
    MessageDigester digester(digest_id);
    if (!ParameterAsUTF8Pieces(parameters, 0, [&](const char* bytes, std::size_t size) {
          digester.add(bytes, size);
        }))
      digester = MessageDigester(digest_id);  // a text the host stopped giving reads as empty
    SetResult(digester.finish(ParameterAsLong(parameters, 2, kHexOutput)), result);
  });
}

VL_EXTERNAL_FUNCTION(VL_HMAC_Deprecated) {
  return run_external([&] {
    // The host passes the key second, HMAC takes it fourth; the indexes here do the reordering.
    SetResult(HMAC(ParameterAsUTF8String(parameters, 0),
                   ParameterAsLong(parameters, 2, kDefaultHmacDigest),
                   ParameterAsLong(parameters, 3, kHexOutput), ParameterAsUTF8String(parameters, 1),
                   ParameterAsLong(parameters, 4, 0)),
              result);
  });
}

VL_EXTERNAL_FUNCTION(VL_XOR) {
  return run_external([&] {
    std::string text = ParameterAsUTF8String(parameters, 0);
    // Only the low byte counts: 256 gives 0 and leaves the bytes unchanged, -1 gives 255. Text "A"
    // (0x41) with key 1 becomes 0x40, returned as "40".
    const auto key = static_cast<unsigned char>(ParameterAsLong(parameters, 1, 0) & 0xFF);
    for (char& c : text) c = static_cast<char>(static_cast<unsigned char>(c) ^ key);
    SetResult(hex_lower(reinterpret_cast<const unsigned char*>(text.data()), text.size()), result);
  });
}
