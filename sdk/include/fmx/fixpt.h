/*
 * Exposes the host's decimal number through conversions: Assign methods load an integer, a double
 * or another FixPt, and As methods read it back as a C++ type. The precision is set at creation
 * and can be changed later.
 */
#pragma once

#include <cstdint>

#include "fmx/c_api.h"
#include "fmx/status.h"
#include "fmx/unique_handle.h"

namespace fmx {

// The host's decimal number. An empty handle: the object itself belongs to the host.
class FixPt {
 public:
  // With no arguments this makes zero with precision 16.
  static FixPt* create(int32_t value = 0, int32_t precision = 16) {
    return detail::call(FM_FixPt_Constructor1, value, precision);
  }
  static void destroy(FixPt* p) noexcept {
    status_t st = 0;
    FM_FixPt_Delete(p, &st);
  }

  void AssignInt(int32_t value) { detail::call(FM_FixPt_AssignInt, this, value); }
  void AssignInt64(int64_t value) { detail::call(FM_FixPt_AssignInt64, this, value); }
  void AssignDouble(double value) { detail::call(FM_FixPt_AssignDouble, this, value); }
  // Stands in for operator=, which is deleted below; the target must already exist.
  void AssignFixPt(const FixPt& source) { detail::call(FM_FixPt_AssignFixPt, this, &source); }
  int32_t AsLong() const { return detail::call(FM_FixPt_AsLong, this); }
  int64_t AsLong64() const { return detail::call(FM_FixPt_AsLong64, this); }
  double AsFloat() const { return detail::call(FM_FixPt_AsFloat, this); }
  int32_t GetPrecision() const { return detail::call(FM_FixPt_GetPrecision, this); }
  void SetPrecision(int32_t precision) { detail::call(FM_FixPt_SetPrecision, this, precision); }

  FixPt() = delete;
  FixPt(const FixPt&) = delete;
  FixPt& operator=(const FixPt&) = delete;
};

using FixPtUniquePtr = UniqueHandle<FixPt>;

}  // namespace fmx
