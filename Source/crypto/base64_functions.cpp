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

// Parameter i's text decoded as it is read from the host, a piece of units at a time, up to
// its first U+0000 as every text parameter is read; a unit beyond ASCII is never Base64.
std::vector<unsigned char> decode_parameter_text(const fmx::DataVect& parameters, uint32_t i) {
  std::vector<unsigned char> bytes;
  if (i >= parameters.Size()) return bytes;
  const fmx::Text* text = nullptr;
  uint32_t size = 0;
  try {
    text = &parameters.AtAsText(i);
    size = text->GetSize();
  } catch (const std::exception&) {
    return bytes;  // a text the host cannot give reads as empty, as ParameterAsUTF8String has it
  }
  bytes.reserve(Base64_DecodedSizeBound(size));
  Base64Decoder decoder(bytes);
  constexpr uint32_t kPiece = 1u << 16;
  std::vector<uint16_t> units(std::min(size, kPiece));
  std::vector<char> characters(units.size());
  for (uint32_t at = 0; at < size;) {
    const uint32_t amount = std::min(size - at, kPiece);
    try {
      text->GetUnicode(units.data(), at, amount);
    } catch (const std::exception&) {
      return {};
    }
    at += amount;
    uint32_t n = 0;
    for (; n < amount && units[n] != 0; ++n)
      characters[n] = units[n] < 0x80 ? static_cast<char>(units[n]) : '\x80';
    decoder.add(characters.data(), n);
    if (n < amount) break;
  }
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
