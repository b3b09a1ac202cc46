// Input bytes handed over in pieces: the input calls the sink for each piece, in order, so
// a large container goes through a digest or a cipher without a copy of the whole.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

using ByteSink = std::function<void(const unsigned char* bytes, std::size_t size)>;
using ByteInput = std::function<void(const ByteSink& sink)>;

// The bytes handed over at once (nothing for none).
inline ByteInput all_of(const std::vector<unsigned char>& bytes) {
  return [&bytes](const ByteSink& sink) {
    if (!bytes.empty()) sink(bytes.data(), bytes.size());
  };
}
