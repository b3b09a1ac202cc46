/*
 * Settles which code a call leaves in the thread's last error. MapError works on that value alone,
 * while finish() also weighs the call's own record and passes a failure to the enclosing record,
 * where evaluation_failure() finds it.
 */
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

thread_local CallRecord* CallRecord::current_ = nullptr;

fmx::errcode CallRecord::finish(fmx::errcode work_code) noexcept {
  fmx::errcode final_code = code;
  // After a nested call the last error may be that call's, so it is not taken here.
  if (final_code == 0 && !nested_) final_code = g_last_error;
  if (final_code == 0) final_code = work_code;
  g_last_error = final_code;
  if (final_code != 0 && outer_ && outer_->nested_failure_ == 0) outer_->nested_failure_ = final_code;
  return final_code != 0 ? vl_code::kFailed : 0;
}

fmx::errcode evaluation_failure(fmx::errcode evaluation_code) noexcept {
  if (evaluation_code == 0) return 0;
  const CallRecord* call = CallRecord::current();
  return call && call->nested_failure() != 0 ? call->nested_failure() : evaluation_code;
}

void throw_errno() { throw VLPlugin_Exception(errno); }
