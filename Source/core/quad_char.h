// The four-character type of a container stream ("FILE", "ZLIB", "snd ", ...), held as a
// host code. Types compare as four bytes exactly: case matters and a blank is part of it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "fmx/fmx.h"

class VLQuadChar {
 public:
  // The string's four bytes in order; any other length raises std::out_of_range.
  explicit VLQuadChar(const std::string& type);
  // The host's type of stream `index` of the container.
  VLQuadChar(const fmx::BinaryData& container, int32_t index);

  // A new copy of the host code.
  fmx::QuadCharUniquePtr get_type() const;
  const fmx::QuadChar& code() const noexcept { return *code_; }
  // Each byte as one character U+0000..U+00FF, in UTF-8.
  std::string as_string() const;

  bool is_type(const std::string& type) const;
  bool is_file() const { return is_type("FILE"); }
  bool is_zlib() const { return is_type("ZLIB"); }
  bool is_jpeg() const { return is_type("JPEG"); }
  bool is_fork() const { return is_type("FORK"); }
  // "JPEG", "GIFf", "EPS ", "META", "PNGf", "BMPf" or "PDF ".
  bool is_image() const;
  // "DPI_", "FNAM" or "SIZE".
  bool is_image_attribute() const;

 private:
  std::array<uint8_t, 4> bytes() const;

  fmx::QuadCharUniquePtr code_;
};
