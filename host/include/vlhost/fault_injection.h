// Test hook: make a chosen call of the host's FM_* functions fail, and count those calls.
#pragma once

#include <cstdint>
#include <string>

#include "fmx/types.h"

namespace vlhost {

// The n-th call (1-based, counted from now) of the FM_* function named `function` fails with
// `status` (1 out of memory, 2 failure). An empty name counts calls of every FM_* function.
// Calls of every thread count.
// Replaces any rule set before; the rule is spent once it fired.
void fail_nth_call(const std::string& function, uint64_t n, fmx::status_t status);
// Drops a pending rule.
void clear_call_failure();
// Whether the last rule set has fired.
bool call_failure_fired();
// Number of FM_* calls the calling thread has made so far (all functions).
uint64_t fm_call_count();

}  // namespace vlhost
