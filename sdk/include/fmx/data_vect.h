/*
 * Holds the ordered arguments of a call: a caller appends values with PushBack, and the receiver
 * reads them by position, either whole or converted. A failed host call surfaces as an exception
 * from detail::call.
 */
#pragma once

#include <cstdint>

#include "fmx/c_api.h"
#include "fmx/data.h"
#include "fmx/status.h"
#include "fmx/unique_handle.h"

namespace fmx {

// The parameters of a call, by position from 0.
class DataVect {
 public:
  static DataVect* create() { return detail::call(FM_DataVect_Constructor1); }
  static void destroy(DataVect* p) noexcept {
    status_t st = 0;
    FM_DataVect_Delete(p, &st);
  }

  uint32_t Size() const { return detail::call(FM_DataVect_Size, this); }
  // The reference is borrowed from the host. Keep position below Size().
  const Data& At(uint32_t position) const { return *detail::call(FM_DataVect_At, this, position); }
  const Text& AtAsText(uint32_t position) const {
    return *detail::call(FM_DataVect_AtAsText, this, position);
  }
  const FixPt& AtAsNumber(uint32_t position) const {
    return *detail::call(FM_DataVect_AtAsNumber, this, position);
  }
  bool AtAsBoolean(uint32_t position) const {
    return detail::call(FM_DataVect_AtAsBoolean, this, position);
  }
  // Appends at the end, so push in the order the receiver expects.
  void PushBack(const Data& data) { detail::call(FM_DataVect_PushBack, this, &data); }
  void Clear() { detail::call(FM_DataVect_Clear, this); }

  DataVect() = delete;
  DataVect(const DataVect&) = delete;
  DataVect& operator=(const DataVect&) = delete;
};

using DataVectUniquePtr = UniqueHandle<DataVect>;

}  // namespace fmx
