// The one catch pattern of every external function: clear the last error, do the work,
// map every exception to a code, answer through MapError. The work is a callable; when it
// returns an fmx::errcode that is the call's code.
#pragma once

#include <exception>
#include <new>
#include <type_traits>

#include "core/errors.h"

// Runs the work and turns whatever it raises into a code, touching no thread state. The
// few functions that must leave the last error alone (version texts, VL_GetLastError)
// answer this code directly.
template <class Work>
fmx::errcode code_of(Work&& work) noexcept {
  try {
    if constexpr (std::is_same_v<std::invoke_result_t<Work>, fmx::errcode>) {
      return work();
    } else {
      work();
      return 0;
    }
  } catch (const VLPlugin_Exception& e) {
    return e.code();
  } catch (const std::bad_alloc&) {
    return vl_code::kOutOfMemory;
  } catch (...) {
    return vl_code::kFailed;
  }
}

// The call's code comes from its own record, not from what calls nested in it left.
template <class Work>
fmx::errcode run_external(Work&& work) noexcept {
  CallRecord record;
  NoError();
  return record.finish(code_of(std::forward<Work>(work)));
}
