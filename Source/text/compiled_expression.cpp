#include "text/compiled_expression.h"

#include <pthread.h>

#include <algorithm>
#include <climits>

#include "core/errors.h"

namespace {

// The JIT's stack grows on the heap as deep matches need it, up to this size.
constexpr int kJitStackStart = 32 * 1024;
constexpr int kJitStackMax = 64 * 1024 * 1024;

// Stack kept free below the interpreter's deepest frame, for the library's own calls and
// whatever runs after it.
constexpr std::size_t kStackReserve = 128 * 1024;

// The longest UTF-8 character the library accepts, for look-backs counted in characters.
constexpr std::size_t kMaxCharacterBytes = 4;

[[noreturn]] void raise_expression_error() { throw VLPlugin_Exception(vl_code::kFailed); }

// Bytes of stack left to the calling thread below this frame; 0 when unknown.
std::size_t stack_left() {
  pthread_attr_t attributes;
  if (pthread_getattr_np(pthread_self(), &attributes) != 0) return 0;
  void* base = nullptr;
  std::size_t size = 0;
  const bool known = pthread_attr_getstack(&attributes, &base, &size) == 0;
  pthread_attr_destroy(&attributes);
  if (!known) return 0;
  const char here = 0;
  const auto low = reinterpret_cast<std::uintptr_t>(base);
  const auto at = reinterpret_cast<std::uintptr_t>(&here);
  return at > low && at - low <= size ? at - low : 0;
}

// The interpreter's recursion depth that fits the stack left, each level one frame of the
// library's matcher (which it reports when asked with these arguments).
unsigned long recursion_limit() {
  const int frame = -pcre_exec(nullptr, nullptr, nullptr, -999, -999, 0, nullptr, 0);
  const std::size_t left = stack_left();
  if (frame <= 0 || left <= kStackReserve) return 1;
  unsigned long library_default = 0;
  pcre_config(PCRE_CONFIG_MATCH_LIMIT_RECURSION, &library_default);
  // A quarter more per level than the frame reported, for the calls between frames.
  const std::size_t per_level = static_cast<std::size_t>(frame) + static_cast<std::size_t>(frame) / 4;
  return std::min<unsigned long>(library_default, (left - kStackReserve) / per_level);
}

}  // namespace

CompiledExpression::CompiledExpression(const std::string& pattern, int options) {
  const char* message = nullptr;
  int error_offset = 0;
  pattern_.reset(pcre_compile(pattern.c_str(), options, &message, &error_offset, nullptr));
  if (!pattern_) raise_expression_error();
  // Studied once per call: the engine then skips start positions that cannot begin a match.
  study_.reset(pcre_study(pattern_.get(), PCRE_STUDY_JIT_COMPILE | PCRE_STUDY_EXTRA_NEEDED,
                          &message));
  if (!study_) raise_expression_error();
  int compiled = 0;
  jit_ = pcre_fullinfo(pattern_.get(), study_.get(), PCRE_INFO_JIT, &compiled) == 0 && compiled;
  if (jit_) {
    jit_stack_.reset(pcre_jit_stack_alloc(kJitStackStart, kJitStackMax));
    if (!jit_stack_) throw std::bad_alloc();
    pcre_assign_jit_stack(study_.get(), nullptr, jit_stack_.get());
  } else {
    study_->flags |= PCRE_EXTRA_MATCH_LIMIT_RECURSION;
    study_->match_limit_recursion = recursion_limit();
  }
  int look_behind = 0;
  pcre_fullinfo(pattern_.get(), study_.get(), PCRE_INFO_MAXLOOKBEHIND, &look_behind);
  // Two characters more: a line start after "\r\n" and \b read before the furthest look-back.
  look_back_bytes_ = (static_cast<std::size_t>(look_behind) + 2) * kMaxCharacterBytes;
}

bool CompiledExpression::find(std::string_view subject, std::size_t offset, int options,
                              MatchGroups& groups) const {
  if (subject.size() > INT_MAX) raise_expression_error();
  const int rc = pcre_exec(pattern_.get(), study_.get(), subject.data(),
                           static_cast<int>(subject.size()), static_cast<int>(offset), options,
                           groups.offsets.data(), MatchGroups::kSlots);
  if (rc == PCRE_ERROR_NOMATCH) return false;
  // 0: more groups than there is room for.
  if (rc <= 0) raise_expression_error();
  groups.count = rc;
  return true;
}
