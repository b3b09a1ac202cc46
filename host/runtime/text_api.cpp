// FM_Text_*: UTF-16 text.
#include <algorithm>
#include <cstring>

#include "fmx/c_api.h"
#include "objects.h"
#include "text_encoding.h"

using namespace vlhost::rt;

namespace {

// Units [position, position + size) of s, clipped to its end.
std::u16string_view range(const std::u16string& s, uint32_t position, uint32_t size) {
  // Clipping the start first keeps the subtraction below from wrapping, and position + size is
  // never computed, so it cannot overflow. For "abcde", position 3 and size 10 give "de"; position
  // 9 gives an empty view.
  const std::size_t start = std::min<std::size_t>(position, s.size());
  const std::size_t count = std::min<std::size_t>(size, s.size() - start);
  return std::u16string_view(s).substr(start, count);
}

// Bytes that fit into `capacity` without cutting a UTF-8 sequence.
std::size_t fitting_bytes(const std::string& bytes, std::size_t capacity, Encoding encoding) {
  if (bytes.size() <= capacity) return bytes.size();
  // Steps back while the first byte left out is a continuation byte. "aé" is 61 C3 A9: with
  // capacity 2, bytes[2] is A9, so n drops to 1 and only "a" is kept.
  std::size_t n = capacity;
  if (encoding == Encoding::kUtf8)
    while (n > 0 && (static_cast<unsigned char>(bytes[n]) & 0xC0) == 0x80) --n;
  return n;
}

uint32_t find_in(std::u16string_view hay, std::u16string_view needle, uint32_t position,
                 bool ignore_case) {
  // A position equal to the size is allowed, so an empty needle can still match at the very end.
  if (position > hay.size()) return fmx::kSizeEnd;
  const auto equal = [ignore_case](char16_t a, char16_t b) {
    return ignore_case ? fold_case(a) == fold_case(b) : a == b;
  };
  const auto it = std::search(hay.begin() + position, hay.end(), needle.begin(), needle.end(), equal);
  // hay.end() means no match, except for an empty needle, which matches at position itself.
  if (it == hay.end() && !needle.empty()) return fmx::kSizeEnd;
  // Counted from the start of hay, not from position: "bc" in "abcabc" from position 2 gives 4.
  return static_cast<uint32_t>(it - hay.begin());
}

std::u16string units_until_nul(const uint16_t* s) {
  // Checked here because the loop below reads s at once; it relies on a terminating zero unit.
  if (!s) throw HostFailure{};
  std::size_t length = 0;
  while (s[length]) ++length;
  return std::u16string(reinterpret_cast<const char16_t*>(s), length);
}

}  // namespace

extern "C" {

fmx::Text* FM_Text_Constructor1(fmx::status_t* st) {
  return guarded(__func__, st, [] { return make_handle<fmx::Text>(TextObj{}); });
}

void FM_Text_Delete(fmx::Text* self, fmx::status_t* st) {
  guarded_release(__func__, st, [&] { delete_handle<TextObj>(self); });
}

uint32_t FM_Text_GetSize(const fmx::Text* self, fmx::status_t* st) {
  // Counts UTF-16 units, so a character outside the BMP counts as two.
  return guarded(__func__, st, [&] { return static_cast<uint32_t>(obj(self).units.size()); });
}

void FM_Text_Assign(fmx::Text* self, const char* s, int32_t encoding, fmx::status_t* st) {
  guarded(__func__, st, [&] {
    if (!s) throw HostFailure{};
    // Reads up to the first NUL. An unknown encoding throws before the assignment, leaving the old
    // text unchanged.
    obj(self).units = decode(s, encoding_of(encoding));
  });
}

void FM_Text_AssignWithLength(fmx::Text* self, const char* s, uint32_t length, int32_t encoding,
                              fmx::status_t* st) {
  guarded(__func__, st, [&] {
    // Null is accepted with length 0 and gives empty text. The length rules here, so embedded NULs
    // are kept.
    if (!s && length > 0) throw HostFailure{};
    obj(self).units = decode(std::string_view(s ? s : "", length), encoding_of(encoding));
  });
}

void FM_Text_AssignWide(fmx::Text* self, const wchar_t* s, fmx::status_t* st) {
  guarded(__func__, st, [&] {
    if (!s) throw HostFailure{};
    std::u16string out;
    for (; *s; ++s) {
      const auto c = static_cast<char32_t>(*s);
      if (c < 0x10000) {
        out += static_cast<char16_t>(c);  // lone surrogates stay as they are
      } else if (c <= 0x10FFFF) {
        // Splits a character above U+FFFF into a surrogate pair: U+1F600 less 0x10000 is 0xF600,
        // giving D83D and DE00.
        out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
        out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
      } else {
        out += u'\xFFFD';
      }
    }
    // Assigned only once the whole input is converted.
    obj(self).units = std::move(out);
  });
}

void FM_Text_AssignUnicode(fmx::Text* self, const uint16_t* s, fmx::status_t* st) {
  guarded(__func__, st, [&] { obj(self).units = units_until_nul(s); });
}

void FM_Text_AssignUnicodeWithLength(fmx::Text* self, const uint16_t* s, uint32_t length,
                                     fmx::status_t* st) {
  guarded(__func__, st, [&] {
    if (!s && length > 0) throw HostFailure{};
    obj(self).units.assign(reinterpret_cast<const char16_t*>(s), length);
  });
}

void FM_Text_SetText(fmx::Text* self, const fmx::Text* source, uint32_t position, uint32_t size,
                     fmx::status_t* st) {
  guarded(__func__, st, [&] {
    // Copied out first because source may be self, whose text is replaced on the next line.
    std::u16string part(range(obj(source).units, position, size));
    obj(self).units = std::move(part);
  });
}

void FM_Text_AppendText(fmx::Text* self, const fmx::Text* source, uint32_t position, uint32_t size,
                        fmx::status_t* st) {
  guarded(__func__, st, [&] {
    // The copy keeps the slice independent of the string being grown, so a text can be appended to
    // itself.
    std::u16string part(range(obj(source).units, position, size));
    obj(self).units += part;
  });
}

void FM_Text_DeleteText(fmx::Text* self, uint32_t position, uint32_t size, fmx::status_t* st) {
  guarded(__func__, st, [&] {
    auto& units = obj(self).units;
    // Deleting from the end or beyond does nothing; erase would throw for a position past the end.
    if (position >= units.size()) return;
    units.erase(position, std::min<std::size_t>(size, units.size() - position));
  });
}

void FM_Text_GetUnicode(const fmx::Text* self, uint16_t* buffer, uint32_t position, uint32_t size,
                        fmx::status_t* st) {
  guarded(__func__, st, [&] {
    // The buffer's capacity is not passed in, so the caller must provide room for the clipped
    // range. No terminator is written.
    const auto part = range(obj(self).units, position, size);
    if (!buffer && !part.empty()) throw HostFailure{};
    if (!part.empty()) std::memcpy(buffer, part.data(), part.size() * sizeof(char16_t));
  });
}

void FM_Text_GetBytes(const fmx::Text* self, char* buffer, uint32_t buffer_size, uint32_t position,
                      uint32_t size, int32_t encoding, fmx::status_t* st) {
  guarded(__func__, st, [&] {
    const Encoding e = encoding_of(encoding);
    if (!buffer && buffer_size > 0) throw HostFailure{};
    const auto units = range(obj(self).units, position, size);
    std::size_t n;
    // The bound counts a surrogate pair as 6 bytes though it encodes to 4. A single pair with a
    // 4-byte buffer therefore takes the other branch, where it still fits whole.
    if (e == Encoding::kUtf8 && utf8_size_bound(units) <= buffer_size) {
      // Everything fits: written in place, without a copy.
      n = static_cast<std::size_t>(write_utf8(units, buffer) - buffer);
    } else {
      const std::string bytes = encode(units, e);
      n = fitting_bytes(bytes, buffer_size, e);
      if (n > 0) std::memcpy(buffer, bytes.data(), n);
    }
    // Terminated only if a byte is left over; output that fills the buffer exactly has no NUL.
    if (n < buffer_size) buffer[n] = '\0';
  });
}

uint32_t FM_Text_Find(const fmx::Text* self, const fmx::Text* other, uint32_t position,
                      fmx::status_t* st) {
  return guarded(__func__, st,
                 [&] { return find_in(obj(self).units, obj(other).units, position, false); });
}

uint32_t FM_Text_FindIgnoringCase(const fmx::Text* self, const fmx::Text* other, uint32_t position,
                                  fmx::status_t* st) {
  // Case is folded unit by unit, so offsets refer to the unfolded text.
  return guarded(__func__, st,
                 [&] { return find_in(obj(self).units, obj(other).units, position, true); });
}

}  // extern "C"
