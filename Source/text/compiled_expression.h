// A Perl-compatible expression compiled with PCRE2 in byte mode (or taken from the thread's
// last few compiled patterns): matched by its JIT where it takes the pattern (on a JIT stack
// of the thread's, up to 64 MiB), otherwise by the interpreter, whose frames live on the
// heap up to the same size. The library's match
// limit holds for each start position; the call's own time budget, checked at every start
// position a search tries, holds across all of them.
#pragma once

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "text/compiled_expression_budget.h"
#include "text/compiled_expression_cache.h"

// The groups of the last match, as the library reports them: pairs of offsets into the
// subject searched, PCRE2_UNSET for a group that did not take part. Valid until the next
// search of the same expression.
struct MatchGroups {
  // Room for the whole match and 20 groups; a match that sets a later group is an error,
  // as it was in the library's earlier C++ wrapper.
  static constexpr int kPairs = 21;
  const PCRE2_SIZE* offsets = nullptr;
  int count = 0;  // groups set, the whole match included

  std::size_t start(int group = 0) const { return offsets[2 * group]; }
  std::size_t end(int group = 0) const { return offsets[2 * group + 1]; }
  bool took_part(int group) const { return offsets[2 * group] != PCRE2_UNSET; }
};

class CompiledExpression {
 public:
  // pattern up to its first zero byte; options are PCRE2's compile options (PCRE2_CASELESS,
  // ...). A pattern that does not compile raises VLPlugin_Exception -1. The time budget
  // starts now, for text_bytes of text (see MatchBudget).
  CompiledExpression(const std::string& pattern, uint32_t options, std::size_t text_bytes = 0);

  // The first match in subject at or after offset, with match options (such as
  // PCRE2_NOTEMPTY); false when there is none. An engine failure (its match limit, the
  // stack or heap limit, the call's time budget) raises VLPlugin_Exception -1.
  bool find(std::string_view subject, std::size_t offset, uint32_t options,
            MatchGroups& groups) const;

  // Bytes before the start of a search that the pattern can look at (lookbehinds, \b, the
  // newline before a line start), with room for characters of up to 4 bytes.
  std::size_t look_back_bytes() const { return look_back_bytes_; }
  bool uses_jit() const { return code_->jit; }

 private:
  struct FreeMatchData {
    void operator()(pcre2_match_data* d) const { pcre2_match_data_free(d); }
  };
  struct FreeMatchContext {
    void operator()(pcre2_match_context* c) const { pcre2_match_context_free(c); }
  };

  std::shared_ptr<const CompiledCode> code_;
  std::unique_ptr<pcre2_match_data, FreeMatchData> match_data_;
  std::unique_ptr<pcre2_match_context, FreeMatchContext> context_;
  // Read and counted down by the callouts of the searches (they change nothing else).
  std::unique_ptr<MatchBudget> budget_;
  std::size_t look_back_bytes_ = 0;
};
