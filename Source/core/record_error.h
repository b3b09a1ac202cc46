// Records a failure in the thread's last error without raising. The first non-zero code
// of a call wins: a code stored earlier in the same call is kept.
#pragma once

#include "core/errors.h"
#include "core/thread_state.h"

inline void record_error(fmx::errcode code) noexcept {
  if (auto* call = CallRecord::current(); call && call->code == 0) call->code = code;
  if (g_last_error == 0) g_last_error = code;
}

// Sets the call's code, whatever was recorded before.
inline void set_call_error(fmx::errcode code) noexcept {
  if (auto* call = CallRecord::current()) call->code = code;
  g_last_error = code;
}
