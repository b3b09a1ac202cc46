#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>

// The host counts text lengths and stream bytes in 32 bits: a longer value would be stored
// cut, so it is refused instead.
inline uint32_t host_length(std::size_t length) {
  if (length > UINT32_MAX) throw std::length_error("value over 4 GiB for the host");
  return static_cast<uint32_t>(length);
}
