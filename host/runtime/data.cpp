/*
 * Keeps a value's text and number in step. Storing one form marks the other as not ready; text_of
 * and number_of derive the missing form on first use and cache it in the value, even through a
 * const reference. Types other than the container need at least one ready form to derive from.
 */
#include "data.h"

#include "container.h"
#include "text_encoding.h"

namespace vlhost::rt {

// Works because the type numbers run from 0 to 7 without a gap.
bool is_native_type(int32_t type) { return type >= kInvalid && type <= kBoolean; }

void set_text(DataObj& d, std::u16string text, int32_t type) {
  d.type = type;
  d.binary.streams.clear();
  d.text.units = std::move(text);
  d.text_ready = true;
  d.number_ready = false;
}

void set_number(DataObj& d, Number n, int32_t type) {
  d.type = type;
  d.binary.streams.clear();
  d.number.number = std::move(n);
  d.number_ready = true;
  d.text_ready = false;
}

void set_binary(DataObj& d, BinaryObj b) {
  d.type = kBinary;
  d.binary = std::move(b);
  d.text_ready = false;
  d.number_ready = false;
}

void clear(DataObj& d, int32_t type) {
  d.type = type;
  d.binary.streams.clear();
  d.text.units.clear();
  d.number.number = Number{};
  // Both forms are marked ready, so neither is derived again from the other.
  d.text_ready = d.number_ready = true;
}

DataObj text_value(std::u16string text) {
  DataObj d;
  set_text(d, std::move(text));
  return d;
}

DataObj number_value(Number n) {
  DataObj d;
  set_number(d, std::move(n));
  return d;
}

const std::u16string& text_of(const DataObj& d) {
  if (!d.text_ready) {
    d.text.units = d.type == kBinary ? container_file_name(d.binary)
                                     : utf8_to_utf16(number_text(d.number.number));
    d.text_ready = true;
  }
  return d.text.units;
}

const Number& number_of(const DataObj& d) {
  if (!d.number_ready) {
    // Goes through text_of, so a container's number is read from its file name.
    d.number.number = number_from_text(text_of(d));
    d.number_ready = true;
  }
  return d.number.number;
}

bool boolean_of(const DataObj& d) { return number_of(d).value != 0; }

bool is_empty(const DataObj& d) {
  if (d.type == kInvalid) return true;
  if (d.type == kBinary) return d.binary.streams.empty();
  return text_of(d).empty();
}

}  // namespace vlhost::rt
