/*
 * Converts between Base64 text and bytes for two external functions, doing all the work inside
 * run_external; function_id alone selects the encoder's alphabet.
 */
#include "crypto/base64_functions.h"

#include <string>
#include <vector>

#include "core/containers.h"
#include "core/external_call.h"
#include "core/parameters.h"
#include "core/results.h"
#include "crypto/base64.h"

namespace {
constexpr int16_t kEncodeUrlSafe = 175;
}

VL_EXTERNAL_FUNCTION(VL_Base64_Decode_Deprecated) {
  return run_external([&] {
    const std::vector<unsigned char> bytes = Base64_Decode(ParameterAsUTF8String(parameters, 0));
    const std::string file_name = ParameterAsUTF8String(parameters, 1);
    if (file_name.empty()) {
      SetResult(bytes, result);
    } else {
      SetResult(file_name, bytes, result);
    }
  });
}

VL_EXTERNAL_FUNCTION(VL_Base64_Encode_Deprecated) {
  return run_external([&] {
    // Id 175 selects the URL-safe alphabet; any other id, 173 included, gets the standard one.
    SetResult(Base64_Encode(ParameterAsVectorChar(parameters, 0), function_id == kEncodeUrlSafe),
              result);
  });
}
