#include "crypto/base64_functions.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/containers.h"
#include "core/external_call.h"
#include "core/host_length.h"
#include "core/parameters.h"
#include "core/results.h"
#include "crypto/base64.h"

namespace {

constexpr int16_t kEncodeUrlSafe = 175;

// Parameter i's text decoded as it is read from the host, a piece at a time.
std::vector<unsigned char> decode_parameter_text(const fmx::DataVect& parameters, uint32_t i) {
  std::vector<unsigned char> bytes;
  try {
    // Room for the most the text can give, taken once (pages are touched only as written).
    if (i < parameters.Size()) bytes.reserve(Base64_DecodedSizeBound(parameters.AtAsText(i).GetSize()));
  } catch (const std::exception&) {
  }
  Base64Decoder decoder(bytes);
  if (!ParameterAsUTF8Pieces(parameters, i, [&](const char* text, std::size_t size) {
        decoder.add(text, size);
      }))
    return {};  // a text the host stopped giving reads as empty
  decoder.finish();
  return bytes;
}

// The Base64 of the parameter's bytes, encoded as they are read, as host text.
void encode_parameter(const fmx::DataVect& parameters, uint32_t i, bool url_safe,
                      fmx::Data& result) {
  const ParameterBytesReader reader(parameters, i);
  std::string text;
  if (const auto size = reader.known_size()) text.reserve(Base64_EncodedSize(*size));
  Base64Encoder encoder(text, url_safe);
  const bool complete = reader.read([&](const char* bytes, std::size_t size) {
    encoder.add(reinterpret_cast<const unsigned char*>(bytes), size);
  });
  if (complete) {
    encoder.finish();
  } else {
    text.clear();  // a failure reads as no bytes
  }
  // Base64 is ASCII: valid UTF-8 without a check. Released once the host holds the text.
  fmx::TextUniquePtr host_text;
  host_text->AssignWithLength(text.data(), host_length(text.size()), fmx::Text::kEncoding_UTF8);
  std::string().swap(text);
  SetResult(*host_text, result);
}

}  // namespace

VL_EXTERNAL_FUNCTION(VL_Base64_Decode_Deprecated) {
  return run_external([&] {
    std::vector<unsigned char> bytes = decode_parameter_text(parameters, 0);
    const std::string file_name = ParameterAsUTF8String(parameters, 1);
    if (file_name.empty()) {
      SetResult(bytes, result);
    } else {
      SetFileResultReleasing(file_name, std::move(bytes), result);
    }
  });
}

VL_EXTERNAL_FUNCTION(VL_Base64_Encode_Deprecated) {
  return run_external(
      [&] { encode_parameter(parameters, 0, function_id == kEncodeUrlSafe, result); });
}
