// A picture held as bytes with a type and a size: the encoded picture, and between decoding
// and encoding its raw pixels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class VLImage {
 public:
  VLImage(std::vector<unsigned char> bytes, int32_t width, int32_t height)
      : bytes(std::move(bytes)), width(width), height(height) {}
  virtual ~VLImage() = default;
  virtual std::string get_type() const { return type; }

  std::vector<unsigned char> bytes;
  int32_t width;
  int32_t height;

 protected:
  std::string type;
};
