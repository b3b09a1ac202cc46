/*
 * Holds a four-byte host type code, taken from a string or from a container's stream, and answers
 * questions about it. The type tests compare through same, which works on the raw bytes.
 */
#include "core/quad_char.h"

#include <initializer_list>
#include <stdexcept>

#include "platform/linux/wide_text.h"

namespace {

// A string of another length matches nothing and raises nothing: "PDF" without its blank is not
// "PDF ".
bool same(const std::array<uint8_t, 4>& code, const std::string& type) {
  if (type.size() != 4) return false;
  for (int i = 0; i < 4; ++i) {
    if (code[i] != static_cast<uint8_t>(type[i])) return false;
  }
  return true;
}

bool any_of(const std::array<uint8_t, 4>& code, std::initializer_list<const char*> types) {
  for (const char* t : types) {
    if (same(code, t)) return true;
  }
  return false;
}

fmx::QuadCharUniquePtr code_from(const std::string& type) {
  // The length is checked before the four characters are indexed.
  if (type.size() != 4) throw std::out_of_range("Type must be exactly 4 characters long");
  return fmx::QuadCharUniquePtr(type[0], type[1], type[2], type[3]);
}

}  // namespace

VLQuadChar::VLQuadChar(const std::string& type) : code_(code_from(type)) {}

VLQuadChar::VLQuadChar(const fmx::BinaryData& container, int32_t index) {
  container.GetType(index, *code_);
}

fmx::QuadCharUniquePtr VLQuadChar::get_type() const { return fmx::QuadCharUniquePtr(*code_); }

std::array<uint8_t, 4> VLQuadChar::bytes() const {
  return {(*code_)[0], (*code_)[1], (*code_)[2], (*code_)[3]};
}

std::string VLQuadChar::as_string() const {
  std::string s;
  // A byte from 0x80 up takes two UTF-8 bytes (E9 becomes C3 A9), so the text can be longer than
  // four bytes and then cannot be passed back to the string constructor.
  for (uint8_t b : bytes()) AppendUTF8(b, s);
  return s;
}

bool VLQuadChar::is_type(const std::string& type) const { return same(bytes(), type); }

bool VLQuadChar::is_image() const {
  return any_of(bytes(), {"JPEG", "GIFf", "EPS ", "META", "PNGf", "BMPf", "PDF "});
}

bool VLQuadChar::is_image_attribute() const { return any_of(bytes(), {"DPI_", "FNAM", "SIZE"}); }
