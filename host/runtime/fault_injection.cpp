/*
 * Counts calls per thread and can make the nth matching call answer with a chosen status. Setting
 * a rule arms it for the whole process, and injected_status counts it down and disarms it when it
 * fires. The mutex guards the rule's fields, while the atomic flags can be read without it.
 */
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>

#include "api_guard.h"
#include "vlhost/fault_injection.h"

namespace vlhost {
namespace {

// Per thread, so counting costs no shared write; libvlhost is linked, never dlopened, so
// the initial-exec model holds.
thread_local uint64_t t_calls __attribute__((tls_model("initial-exec"))) = 0;
std::atomic<bool> g_armed{false};
std::atomic<bool> g_fired{false};
std::mutex g_rule_mutex;
std::string g_rule_function;  // empty: any function
uint64_t g_rule_remaining = 0;
fmx::status_t g_rule_status = fmx::kStatusOk;

}  // namespace

void fail_nth_call(const std::string& function, uint64_t n, fmx::status_t status) {
  std::lock_guard lock(g_rule_mutex);
  g_rule_function = function;
  g_rule_remaining = n;
  g_rule_status = status;
  g_fired = false;
  g_armed = n > 0;
}

void clear_call_failure() {
  std::lock_guard lock(g_rule_mutex);
  g_armed = false;
}

bool call_failure_fired() { return g_fired; }

uint64_t fm_call_count() { return t_calls; }

namespace rt {

fmx::status_t injected_status(const char* function) noexcept {
  ++t_calls;
  if (!g_armed.load(std::memory_order_acquire)) return fmx::kStatusOk;
  std::lock_guard lock(g_rule_mutex);
  // Checked again under the lock, since another thread may have fired or cleared the rule
  // meanwhile.
  if (!g_armed) return fmx::kStatusOk;
  if (!g_rule_function.empty() && g_rule_function != function) return fmx::kStatusOk;
  // With n = 3, two matching calls leave 2 and 1 and pass; the third reaches 0 and fires.
  if (--g_rule_remaining > 0) return fmx::kStatusOk;
  g_armed = false;
  g_fired = true;
  return g_rule_status;
}

}  // namespace rt
}  // namespace vlhost
