/*
 * Moves strings between C++ buffers and host text: Assign methods load bytes or UTF-16 units,
 * editing methods work on unit ranges, and GetUnicode or GetBytes copies the content out.
 * Positions and sizes count UTF-16 units, and kSizeEnd as the default size means the rest of the
 * text.
 */
#pragma once

#include <cstdint>

#include "fmx/c_api.h"
#include "fmx/status.h"
#include "fmx/unique_handle.h"

namespace fmx {

// Host text: UTF-16 units. An empty handle: the object itself belongs to the host.
class Text {
 public:
  enum Encoding : int32_t { kEncoding_Native = 0, kEncoding_UTF8 = 1 };

  static Text* create() { return detail::call(FM_Text_Constructor1); }
  static void destroy(Text* p) noexcept {
    status_t st = 0;
    FM_Text_Delete(p, &st);
  }

  uint32_t GetSize() const { return detail::call(FM_Text_GetSize, this); }
  // The default is not UTF-8: the UTF-8 bytes C3 A9 for "é" would be read as two Latin-1
  // characters, so pass kEncoding_UTF8 for such input.
  void Assign(const char* s, Encoding encoding = kEncoding_Native) {
    detail::call(FM_Text_Assign, this, s, static_cast<int32_t>(encoding));
  }
  void AssignWithLength(const char* s, uint32_t length, Encoding encoding = kEncoding_Native) {
    detail::call(FM_Text_AssignWithLength, this, s, length, static_cast<int32_t>(encoding));
  }
  void AssignWide(const wchar_t* s) { detail::call(FM_Text_AssignWide, this, s); }
  void AssignUnicode(const uint16_t* s) { detail::call(FM_Text_AssignUnicode, this, s); }
  void AssignUnicodeWithLength(const uint16_t* s, uint32_t length) {
    detail::call(FM_Text_AssignUnicodeWithLength, this, s, length);
  }
  void SetText(const Text& source, uint32_t position = 0, uint32_t size = kSizeEnd) {
    detail::call(FM_Text_SetText, this, &source, position, size);
  }
  void AppendText(const Text& source, uint32_t position = 0, uint32_t size = kSizeEnd) {
    detail::call(FM_Text_AppendText, this, &source, position, size);
  }
  void DeleteText(uint32_t position, uint32_t size = kSizeEnd) {
    detail::call(FM_Text_DeleteText, this, position, size);
  }
  // No terminator is written; buffer needs size elements, so take an explicit count from
  // GetSize().
  void GetUnicode(uint16_t* buffer, uint32_t position, uint32_t size) const {
    detail::call(FM_Text_GetUnicode, this, buffer, position, size);
  }
  // buffer_size limits bytes while size counts units; in UTF-8 one unit can need up to 3 bytes.
  void GetBytes(char* buffer, uint32_t buffer_size, uint32_t position = 0,
                uint32_t size = kSizeEnd, Encoding encoding = kEncoding_Native) const {
    detail::call(FM_Text_GetBytes, this, buffer, buffer_size, position, size,
                 static_cast<int32_t>(encoding));
  }
  // No match gives kSizeEnd, not a negative number.
  uint32_t Find(const Text& other, uint32_t position) const {
    return detail::call(FM_Text_Find, this, &other, position);
  }
  uint32_t FindIgnoringCase(const Text& other, uint32_t position) const {
    return detail::call(FM_Text_FindIgnoringCase, this, &other, position);
  }

  Text() = delete;
  Text(const Text&) = delete;
  Text& operator=(const Text&) = delete;
};

using TextUniquePtr = UniqueHandle<Text>;

}  // namespace fmx
