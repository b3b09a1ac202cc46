// Reads random containers with ParameterAsVectorChar: any mix and order of stream types,
// duplicates, "MAIN" streams naming anything. No crash, no hang, bounded output.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/containers.h"
#include "core/external_call.h"
#include "core/external_function.h"
#include "core/results.h"
#include "support/plugin_call.h"

namespace {

const char* const kTypes[] = {"FNAM", "SIZE", "DPI_", "FORK", "MAIN", "FILE", "ZLIB", "snd ",
                              "JPEG", "GIFf", "EPS ", "META", "PNGf", "BMPf", "PDF "};
constexpr std::size_t kTypeCount = sizeof kTypes / sizeof kTypes[0];

VL_EXTERNAL_FUNCTION(ReadBytes) {
  return run_external([&] {
    const auto bytes = ParameterAsVectorChar(parameters, 0);
    if (bytes.size() > (1u << 26)) std::abort();  // far beyond what the input can expand to
    SetResult(std::string("bytes"), bytes, result);
  });
}

// Each stream: a type selector (a known type, or the next four bytes as a raw type), a
// length byte, then that many bytes. A "MAIN" stream's bytes may name a known type.
std::vector<vltest::Stream> streams_from(const uint8_t* data, std::size_t size) {
  std::vector<vltest::Stream> streams;
  std::size_t at = 0;
  auto take = [&](std::size_t n) {
    std::string s(reinterpret_cast<const char*>(data) + at, std::min(n, size - at));
    at += s.size();
    return s;
  };
  while (at < size && streams.size() < 16) {
    const uint8_t selector = data[at++];
    std::string type = selector < kTypeCount ? kTypes[selector] : take(4);
    type.resize(4, ' ');
    const std::size_t length = at < size ? data[at++] : 0;
    std::string bytes = take(length);
    if (type == "MAIN" && !bytes.empty() && static_cast<uint8_t>(bytes[0]) < kTypeCount) {
      bytes = kTypes[static_cast<uint8_t>(bytes[0])];
    }
    streams.push_back({type, bytes});
  }
  return streams;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static vltest::PluginSession session;
  const auto streams = streams_from(data, size);
  const auto r = vltest::call(ReadBytes, 1, {vltest::container(streams)});
  if (r.code != 0 && r.code != -1) std::abort();
  return 0;
}
