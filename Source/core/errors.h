// The plug-in's error model: internal code throws exceptions carrying a code; each external
// function turns them into the thread's last error and answers 0 or -1 to the host.
#pragma once

#include <cstdint>
#include <stdexcept>

#include "fmx/types.h"

// Fixed codes of the core.
namespace vl_code {
constexpr fmx::errcode kFailed = -1;          // the host's answer for every failed call
constexpr fmx::errcode kFileUnreadable = 2;   // a file cannot be opened for reading
constexpr fmx::errcode kNotAvailable = 3;     // the function is not available here
constexpr fmx::errcode kOutOfMemory = 7;
constexpr fmx::errcode kNoStream = 10;        // a container parameter holds no stream
constexpr fmx::errcode kInvalidUTF8 = 10100;  // a text result is not valid UTF-8
constexpr fmx::errcode kCommandTimedOut = 12000;
}  // namespace vl_code

class VLPlugin_Exception : public std::runtime_error {
 public:
  // Wider values (an errno, a library status) are cut to 16 bits.
  explicit VLPlugin_Exception(long long code)
      : std::runtime_error("VLPlugin_Exception"), code_(static_cast<fmx::errcode>(code)) {}
  virtual fmx::errcode code() const noexcept { return code_; }

 private:
  fmx::errcode code_;
};

// Raises the errno of the system call that just failed.
[[noreturn]] void throw_errno();

// What one external call has recorded: its first non-zero code. A call made while another
// runs on the thread (a calculation evaluated from inside a call) has its own record, so
// its failure never becomes the outer call's code; it still sets the thread's last error
// when it ends, and the outer call sets its own when it ends. The outer call keeps the
// first failing code of the calls nested in it, so that when a calculation it evaluated
// fails (the host tells only -1 then) it can answer that cause.
class CallRecord {
 public:
  CallRecord() noexcept : outer_(current_) {
    if (outer_) outer_->nested_ = true;
    current_ = this;
  }
  CallRecord(const CallRecord&) = delete;
  CallRecord& operator=(const CallRecord&) = delete;
  ~CallRecord() { current_ = outer_; }

  // The record of the innermost call running on this thread, if any.
  static CallRecord* current() noexcept { return current_; }
  // Ends the call with the work's code: the first code recorded, else (when no call ran
  // nested in it) one left in the thread's last error, else `code`, becomes the thread's
  // last error; the host gets -1 when there is one, 0 otherwise.
  fmx::errcode finish(fmx::errcode code) noexcept;
  // The first non-zero code a call nested in this one ended with; 0 when none failed.
  fmx::errcode nested_failure() const noexcept { return nested_failure_; }

  fmx::errcode code = 0;

 private:
  CallRecord* outer_;
  bool nested_ = false;  // a call ran inside this one: the last error may be its
  fmx::errcode nested_failure_ = 0;
  static thread_local CallRecord* current_;
};

// The code of a call whose calculation the host evaluated with `evaluation_code`: 0 when it
// succeeded; else the first failing code of the plug-in calls inside that evaluation, else
// the host's own code (a syntax error, a nesting limit).
fmx::errcode evaluation_failure(fmx::errcode evaluation_code) noexcept;

// Clears the thread's last error and last DDL error; answers 0.
fmx::errcode NoError() noexcept;

// direct: stores code and answers it. Otherwise the first non-zero code of the call is kept
// in the last error and the host gets -1 when any code was recorded, 0 when none.
fmx::errcode MapError(fmx::errcode code, bool direct = false) noexcept;
