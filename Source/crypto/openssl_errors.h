// The calling thread's OpenSSL error queue.
#pragma once

#include <openssl/err.h>

#include "fmx/types.h"

// Empties the queue when the scope ends, so no entry of this call is reported by a later one.
struct ErrorQueueClearer {
  ErrorQueueClearer() = default;
  ErrorQueueClearer(const ErrorQueueClearer&) = delete;
  ErrorQueueClearer& operator=(const ErrorQueueClearer&) = delete;
  ~ErrorQueueClearer() { ERR_clear_error(); }
};

// Raises VLPlugin_Exception with the oldest queued error's low 16 bits; a failure that
// queued nothing (or whose bits are zero) still raises a non-zero code, -1.
[[noreturn]] void throw_openssl_error();
