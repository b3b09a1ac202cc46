// The one frame of every FM_* function: count the call, apply an injected failure, and turn
// exceptions into the status out-parameter (1 out of memory, 2 any other failure).
#pragma once

#include <new>
#include <type_traits>

#include "fmx/types.h"

namespace vlhost::rt {

// Counts the call and answers the injected status for it (0 when none).
fmx::status_t injected_status(const char* function) noexcept;

template <class Work>
auto guarded(const char* function, fmx::status_t* st, Work&& work) noexcept
    -> std::invoke_result_t<Work> {
  using R = std::invoke_result_t<Work>;
  fmx::status_t ignored = 0;
  fmx::status_t& status = st ? *st : ignored;
  status = injected_status(function);
  if (status == fmx::kStatusOk) {
    try {
      return work();
    } catch (const std::bad_alloc&) {
      status = fmx::kStatusNoMemory;
    } catch (...) {
      status = fmx::kStatusFailure;
    }
  }
  if constexpr (!std::is_void_v<R>) return R{};
}

// The frame of the Delete functions: an injected failure is reported, but the object is
// released all the same (the caller cannot do anything else with it, and nothing leaks).
template <class Release>
void guarded_release(const char* function, fmx::status_t* st, Release&& release) noexcept {
  const fmx::status_t status = injected_status(function);
  if (st) *st = status;
  release();
}

// Thrown inside a guarded body for a plain host failure (status 2).
struct HostFailure {};

}  // namespace vlhost::rt
