/*
 * Gives typed access to one host value: setters store text, a number or streams with a native
 * type, and getters read the value back in the form asked for. Calls go through detail::call,
 * which throws on a bad status. The references that getters return belong to the host, so callers
 * must not destroy them.
 */
#pragma once

#include <cstdint>

#include "fmx/binary_data.h"
#include "fmx/c_api.h"
#include "fmx/fixpt.h"
#include "fmx/locale.h"
#include "fmx/status.h"
#include "fmx/text.h"
#include "fmx/unique_handle.h"

namespace fmx {

// One host value. An empty handle: the object itself belongs to the host.
class Data {
 public:
  // These numbers cross the C interface as plain int32_t, so they must match the host's and cannot
  // be renumbered.
  enum DataType : int32_t {
    kDTInvalid = 0,
    kDTText = 1,
    kDTNumber = 2,
    kDTDate = 3,
    kDTTime = 4,
    kDTTimeStamp = 5,
    kDTBinary = 6,
    kDTBoolean = 7
  };

  static Data* create() { return detail::call(FM_Data_Constructor1); }
  static void destroy(Data* p) noexcept {
    status_t st = 0;
    FM_Data_Delete(p, &st);
  }

  bool IsEmpty() const { return detail::call(FM_Data_IsEmpty, this); }
  // The cast does not check the range; a switch over the result should allow for a number not
  // listed above.
  DataType GetNativeType() const {
    return static_cast<DataType>(detail::call(FM_Data_GetNativeType, this));
  }
  const Text& GetAsText() const { return *detail::call(FM_Data_GetAsText, this); }
  const FixPt& GetAsNumber() const { return *detail::call(FM_Data_GetAsNumber, this); }
  bool GetAsBoolean() const { return detail::call(FM_Data_GetAsBoolean, this); }
  // The value's streams; a value that is not a container has none.
  const BinaryData& GetBinaryData() const { return *detail::call(FM_Data_GetBinaryData, this); }

  // A refusal may come back as an errcode without an exception, so the result has to be tested.
  errcode SetAsText(const Text& text, const Locale& locale, DataType native_type = kDTText) {
    return detail::call(FM_Data_SetAsText, this, &text, &locale,
                        static_cast<int32_t>(native_type));
  }
  void SetAsNumber(const FixPt& number, DataType native_type = kDTNumber) {
    detail::call(FM_Data_SetAsNumber, this, &number, static_cast<int32_t>(native_type));
  }
  void SetBinaryData(const BinaryData& data, bool force_binary_native_type = true) {
    detail::call(FM_Data_SetBinaryData, this, &data, force_binary_native_type);
  }
  void Clear(DataType native_type = kDTInvalid) {
    detail::call(FM_Data_Clear, this, static_cast<int32_t>(native_type));
  }

  // Objects come only from create() or from the host.
  Data() = delete;
  Data(const Data&) = delete;
  Data& operator=(const Data&) = delete;
};

using DataUniquePtr = UniqueHandle<Data>;

}  // namespace fmx
