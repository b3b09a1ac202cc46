// Inflates arbitrary bytes as a "ZLIB" container stream: no crash, no output beyond what
// deflate can expand to, and a failure always answers empty bytes with a status.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/thread_state.h"
#include "core/zlib_stream.h"

namespace {
constexpr std::size_t kMaxInput = 1 << 16;
// Deflate expands at most 1032:1; headers and trailers add nothing to the output.
constexpr std::size_t kMaxExpansion = 1032;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size > kMaxInput) return 0;
  g_last_error = 0;
  const std::vector<char> out = UncompressContainerStream(std::vector<char>(data, data + size));
  if (out.size() > size * kMaxExpansion) std::abort();
  if (g_last_error != 0 && !out.empty()) std::abort();
  return 0;
}
