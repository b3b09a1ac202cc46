// Turns a C-interface status into the wrapper exceptions: 1 is std::bad_alloc, any other
// non-zero status a plain std::exception.
#pragma once

#include <exception>
#include <new>
#include <type_traits>

#include "fmx/types.h"

namespace fmx::detail {

class Status {
 public:
  Status() = default;
  Status(const Status&) = delete;
  Status& operator=(const Status&) = delete;

  status_t* out() noexcept { return &code_; }

  void check() const {
    if (code_ == kStatusOk) return;
    if (code_ == kStatusNoMemory) throw std::bad_alloc();
    throw std::exception();
  }

 private:
  status_t code_ = kStatusOk;
};

// Calls a C function whose last argument is the status, then raises on failure.
template <typename F, typename... A>
auto call(F f, A... args) {
  Status s;
  if constexpr (std::is_void_v<decltype(f(args..., s.out()))>) {
    f(args..., s.out());
    s.check();
  } else {
    auto r = f(args..., s.out());
    s.check();
    return r;
  }
}

}  // namespace fmx::detail
