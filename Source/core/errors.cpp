#include "core/errors.h"

#include <cerrno>

#include "core/thread_state.h"

fmx::errcode NoError() noexcept {
  g_last_ddl_error = 0;
  g_last_error = 0;
  return 0;
}

fmx::errcode MapError(fmx::errcode code, bool direct) noexcept {
  if (direct) {
    g_last_error = code;
    return code;
  }
  const bool failed = code != 0 || g_last_error != 0;
  if (g_last_error == 0) g_last_error = code;
  return failed ? vl_code::kFailed : 0;
}

void throw_errno() { throw VLPlugin_Exception(errno); }
