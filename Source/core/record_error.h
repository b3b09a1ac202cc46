// Records a failure in the thread's last error without raising. The first non-zero code
// of a call wins: a code stored earlier in the same call is kept.
#pragma once

#include "core/thread_state.h"

inline void record_error(fmx::errcode code) noexcept {
  if (g_last_error == 0) g_last_error = code;
}
