/*
 * Keeps a small per-thread list of compiled patterns, searched linearly and ordered by use, so no
 * lock is needed. A lookup moves its hit to the front, and an insertion into a full list drops the
 * entry at the back.
 */
#include "text/compiled_expression_cache.h"

#include <algorithm>
#include <new>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kPatternsKept = 8;
constexpr std::size_t kLongestPatternKept = 4096;

struct Kept {
  std::string pattern;
  uint32_t options;
  std::shared_ptr<const CompiledCode> code;
};

// Most recently used first.
std::vector<Kept>& thread_patterns() {
  thread_local std::vector<Kept> patterns;
  return patterns;
}

}  // namespace

std::shared_ptr<const CompiledCode> FindThreadCompiledCode(std::string_view pattern,
                                                           uint32_t options) {
  auto& patterns = thread_patterns();
  const auto it = std::find_if(patterns.begin(), patterns.end(), [&](const Kept& kept) {
    return kept.options == options && kept.pattern == pattern;
  });
  if (it == patterns.end()) return nullptr;
  // Moves the hit to the front and shifts those before it back by one: a hit on C in A B C D
  // leaves C A B D.
  std::rotate(patterns.begin(), it, it + 1);
  // The caller shares ownership, so the code outlives its entry's removal.
  return patterns.front().code;
}

void KeepThreadCompiledCode(std::string_view pattern, uint32_t options,
                            std::shared_ptr<const CompiledCode> code) {
  if (pattern.size() > kLongestPatternKept) return;
  auto& patterns = thread_patterns();
  if (patterns.size() == kPatternsKept) patterns.pop_back();
  try {
    patterns.insert(patterns.begin(), Kept{std::string(pattern), options, std::move(code)});
  } catch (const std::bad_alloc&) {
    // Not kept: the next call compiles it again.
  }
}
