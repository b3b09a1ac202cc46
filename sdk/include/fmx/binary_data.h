/*
 * Lets C++ code use a host container through methods that pass `this` straight to the host's C
 * functions; the class has no fields of its own. detail::call supplies the status argument and
 * throws when it is non-zero, while an errcode is returned for the caller to test. A pointer from
 * create() is owned by the caller and goes back through destroy().
 */
#pragma once

#include <cstdint>

#include "fmx/c_api.h"
#include "fmx/quad_char.h"
#include "fmx/status.h"
#include "fmx/text.h"
#include "fmx/unique_handle.h"

namespace fmx {

// A container value: an ordered list of (type, bytes) streams. "FNAM" and "SIZE" are
// streams too, written and read through their own calls.
class BinaryData {
 public:
  static BinaryData* create() { return detail::call(FM_BinaryData_Constructor1); }
  static BinaryData* create(const BinaryData& source) {
    return detail::call(FM_BinaryData_Constructor2, &source);
  }
  static void destroy(BinaryData* p) noexcept {
    // The status is received but dropped, because throwing from a noexcept function would end the
    // program.
    status_t st = 0;
    FM_BinaryData_Delete(p, &st);
  }

  int32_t GetCount() const { return detail::call(FM_BinaryData_GetCount, this); }
  int32_t GetIndex(const QuadChar& type) const {
    return detail::call(FM_BinaryData_GetIndex, this, &type);
  }
  uint32_t GetTotalSize() const { return detail::call(FM_BinaryData_GetTotalSize, this); }
  // type is overwritten, so it must already be a live host object.
  void GetType(int32_t index, QuadChar& type) const {
    detail::call(FM_BinaryData_GetType, this, index, &type);
  }
  uint32_t GetSize(int32_t index) const { return detail::call(FM_BinaryData_GetSize, this, index); }
  // Reading past the end of a stream is a host failure.
  errcode GetData(int32_t index, uint32_t offset, uint32_t amount, void* buffer) const {
    // buffer needs room for amount bytes; GetSize gives the length to stay within.
    return detail::call(FM_BinaryData_GetData, this, index, offset, amount, buffer);
  }
  errcode Add(const QuadChar& type, uint32_t amount, const void* buffer) {
    return detail::call(FM_BinaryData_Add, this, &type, amount, buffer);
  }
  bool Remove(const QuadChar& type) { return detail::call(FM_BinaryData_Remove, this, &type); }
  void RemoveAll() { detail::call(FM_BinaryData_RemoveAll, this); }
  errcode AddFNAMData(const Text& file_name) {
    return detail::call(FM_BinaryData_AddFNAMData, this, &file_name);
  }
  errcode GetFNAMData(Text& file_name) const {
    return detail::call(FM_BinaryData_GetFNAMData, this, &file_name);
  }
  errcode AddSIZEData(int16_t width, int16_t height) {
    return detail::call(FM_BinaryData_AddSIZEData, this, width, height);
  }
  errcode GetSIZEData(int16_t& width, int16_t& height) const {
    return detail::call(FM_BinaryData_GetSIZEData, this, &width, &height);
  }

  // Without these a plain C++ object could be made with no host object behind it, and its address
  // would be passed to the host.
  BinaryData() = delete;
  BinaryData(const BinaryData&) = delete;
  BinaryData& operator=(const BinaryData&) = delete;
};

using BinaryDataUniquePtr = UniqueHandle<BinaryData>;

}  // namespace fmx
