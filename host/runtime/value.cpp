/*
 * Wraps one host DataObj as a value that callers can build, copy, read and pass to the plug-in.
 * The factories fill a fresh object through the rt setters, and the readers convert from its text,
 * number or streams. Each Value owns its object alone, and a moved-from one holds none, so it may
 * only be destroyed or assigned by move.
 */
#include "vlhost/value.h"

#include <algorithm>

#include "container.h"
#include "data.h"
#include "text_encoding.h"

namespace vlhost {

Value::Value() : d_(std::make_unique<rt::DataObj>()) {}
Value::~Value() = default;
Value::Value(Value&&) noexcept = default;
Value& Value::operator=(Value&&) noexcept = default;
Value::Value(const Value& other) : d_(std::make_unique<rt::DataObj>(*other.d_)) {}
// Copies into the existing object, so a reference from data() stays valid; move assignment
// replaces the object and ends such references.
Value& Value::operator=(const Value& other) {
  if (this != &other) *d_ = *other.d_;
  return *this;
}

Value Value::text(const std::string& utf8) {
  Value v;
  rt::set_text(*v.d_, rt::utf8_to_utf16(utf8));
  return v;
}

// The literal is parsed as text, without first being rounded to a double.
Value Value::number(const std::string& literal) {
  Value v;
  rt::set_number(*v.d_, rt::number_from_text(std::string_view(literal)));
  return v;
}

Value Value::number(double value) {
  Value v;
  rt::set_number(*v.d_, rt::computed(value));
  return v;
}

Value Value::boolean(bool value) {
  Value v;
  rt::set_number(*v.d_, rt::computed(value ? 1 : 0), rt::kBoolean);
  return v;
}

Value Value::container(const std::vector<StreamBytes>& streams) {
  rt::BinaryObj b;
  for (const auto& s : streams) rt::add_stream_unchecked(b, rt::quad(s.type), s.bytes);
  Value v;
  rt::set_binary(*v.d_, std::move(b));
  return v;
}

int32_t Value::native_type() const { return d_->type; }
std::string Value::text() const { return rt::utf16_to_utf8(rt::text_of(*d_)); }
std::u16string Value::text16() const { return rt::text_of(*d_); }

// The pieces joined equal text(). Empty text never calls the sink, which must not change this
// value, since `units` views its text.
void Value::text_in_pieces(const std::function<void(char*, std::size_t)>& sink,
                           std::size_t piece_units) const {
  const std::u16string_view units = rt::text_of(*d_);
  // With pieces of one unit, a high surrogate would cut n to 0 and the loop would never advance.
  piece_units = std::max<std::size_t>(piece_units, 2);
  std::vector<char> buffer;
  for (std::size_t at = 0; at < units.size();) {
    // With pieces of 4, "abc" plus a surrogate pair plus "d" goes out as 3 units, then 3.
    std::size_t n = std::min(piece_units, units.size() - at);
    // A surrogate pair stays in one piece.
    if (at + n < units.size() && units[at + n - 1] >= 0xD800 && units[at + n - 1] <= 0xDBFF) --n;
    const std::u16string_view piece = units.substr(at, n);
    // The buffer only grows and is reused, so the sink must use the bytes before it returns and
    // heed the length.
    buffer.resize(std::max(buffer.size(), rt::utf8_size_bound(piece)));
    const char* end = rt::write_utf8(piece, buffer.data());
    sink(buffer.data(), static_cast<std::size_t>(end - buffer.data()));
    at += n;
  }
}
double Value::number() const { return static_cast<double>(rt::number_of(*d_).value); }

std::vector<StreamBytes> Value::streams() const {
  std::vector<StreamBytes> out;
  for (const auto& s : d_->binary.streams)
    out.push_back({std::string(s.type.begin(), s.type.end()),
                   std::string(s.bytes.begin(), s.bytes.end())});
  return out;
}

// The views point into this value's own streams and end when those change or are destroyed;
// streams() gives copies instead.
std::vector<StreamView> Value::stream_views() const {
  std::vector<StreamView> out;
  for (const auto& s : d_->binary.streams)
    out.push_back({std::string_view(s.type.data(), s.type.size()),
                   std::string_view(reinterpret_cast<const char*>(s.bytes.data()), s.bytes.size())});
  return out;
}

fmx::Data& Value::data() { return *rt::handle<fmx::Data>(d_.get()); }
const fmx::Data& Value::data() const { return *rt::handle<fmx::Data>(d_.get()); }

}  // namespace vlhost
