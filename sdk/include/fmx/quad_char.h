/*
 * Handles four-character codes as host objects that can be built from characters, copied, compared
 * and read byte by byte, with host failures thrown as exceptions.
 */
#pragma once

#include "fmx/c_api.h"
#include "fmx/status.h"
#include "fmx/unique_handle.h"

namespace fmx {

// A four-character code (plug-in ids, container stream types). An empty handle: the
// object itself belongs to the host.
class QuadChar {
 public:
  static QuadChar* create() { return detail::call(FM_QuadChar_Constructor1); }
  static QuadChar* create(char c0, char c1, char c2, char c3) {
    return detail::call(FM_QuadChar_Constructor2, c0, c1, c2, c3);
  }
  static QuadChar* create(const QuadChar& source) {
    return detail::call(FM_QuadChar_Constructor3, &source);
  }
  static void destroy(QuadChar* p) noexcept {
    status_t st = 0;
    FM_QuadChar_Delete(p, &st);
  }

  // Copies into the existing host object. Copy construction stays deleted, so a new copy needs
  // create(source).
  QuadChar& operator=(const QuadChar& source) {
    detail::call(FM_QuadChar_Assign, this, &source);
    return *this;
  }
  uint8_t operator[](int index) const { return detail::call(FM_QuadChar_At, this, index); }
  bool operator==(const QuadChar& other) const {
    return detail::call(FM_QuadChar_Equals, this, &other);
  }
  // Built on operator== so that the two cannot disagree.
  bool operator!=(const QuadChar& other) const { return !(*this == other); }

  QuadChar() = delete;
  QuadChar(const QuadChar&) = delete;
};

using QuadCharUniquePtr = UniqueHandle<QuadChar>;

}  // namespace fmx
