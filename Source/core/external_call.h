// The one catch pattern of every external function: clear the last error, do the work,
// map every exception to a code, answer through MapError. The work is a callable; when it
// returns an fmx::errcode that is the call's code.
#pragma once

#include <exception>
#include <new>
#include <type_traits>

#include "core/errors.h"

template <class Work>
fmx::errcode run_external(Work&& work) noexcept {
  fmx::errcode code = NoError();
  try {
    if constexpr (std::is_same_v<std::invoke_result_t<Work>, fmx::errcode>) {
      code = work();
    } else {
      work();
    }
  } catch (const VLPlugin_Exception& e) {
    code = e.code();
  } catch (const std::bad_alloc&) {
    code = vl_code::kOutOfMemory;
  } catch (...) {
    code = vl_code::kFailed;
  }
  return MapError(code);
}
