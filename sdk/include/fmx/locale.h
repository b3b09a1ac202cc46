/*
 * Creates and releases the host locale that Data::SetAsText requires; it has no other operations.
 */
#pragma once

#include <cstdint>

#include "fmx/c_api.h"
#include "fmx/status.h"
#include "fmx/unique_handle.h"

namespace fmx {

// A host locale; text results are stored under one.
class Locale {
 public:
  // The values are passed to the host as plain integers, so their numbers are part of the
  // interface.
  enum Type : int32_t { kType_None = 0, kType_System = 1, kType_UnicodeRaw = 2 };

  static Locale* create(Type type = kType_System) {
    return detail::call(FM_Locale_Constructor1, static_cast<int32_t>(type));
  }
  static void destroy(Locale* p) noexcept {
    status_t st = 0;
    FM_Locale_Delete(p, &st);
  }

  Locale() = delete;
  Locale(const Locale&) = delete;
  Locale& operator=(const Locale&) = delete;
};

using LocaleUniquePtr = UniqueHandle<Locale>;

}  // namespace fmx
