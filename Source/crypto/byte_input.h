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

// The input's `size` bytes handed over as one piece (nothing for none): the input's own
// piece when it is the whole, else its pieces gathered first. A piece past the one that
// was the whole goes to the sink as it comes, so the sink sees every byte it was given.
inline ByteInput in_one_piece(const ByteInput& input, std::size_t size) {
  return [&input, size](const ByteSink& sink) {
    std::vector<unsigned char> gathered;
    bool passed_whole = false;
    input([&](const unsigned char* bytes, std::size_t piece) {
      if (passed_whole || (gathered.empty() && piece == size)) {
        passed_whole = true;
        sink(bytes, piece);
        return;
      }
      if (gathered.empty()) gathered.reserve(size);
      gathered.insert(gathered.end(), bytes, bytes + piece);
    });
    if (!gathered.empty()) sink(gathered.data(), gathered.size());
  };
}
