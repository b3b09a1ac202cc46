// One plain PCRE2 search of a whole subject, with no pieces, callouts or time budget: the
// reference the plug-in's searches are compared with in tests and fuzzers.
#pragma once

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CompiledExpression;

namespace vltest {

// The library's return code, then the start and end of the match and of each group set.
using MatchAnswer = std::vector<PCRE2_SIZE>;

class PlainExpression {
 public:
  // Compiled as the plug-in compiles (\K in lookarounds allowed), with its JIT when it
  // takes the pattern.
  PlainExpression(const std::string& pattern, uint32_t options);
  bool compiled() const { return code_ != nullptr; }

  // One search from offset; jit false runs the interpreter. The match limit is small, for
  // quick fuzzing: a reference that reaches it is no reference.
  MatchAnswer first_match(const std::string& subject, std::size_t offset = 0,
                          uint32_t match_options = 0, bool jit = true) const;

  // Whether found is what one search answers, with the JIT or without: the two can differ
  // (the JIT's scans for a pattern's first characters may start on the LF of a CR LF pair
  // the interpreter steps over). A reference that reaches a limit counts as no reference.
  bool answers_as_one_search(const MatchAnswer& found, const std::string& subject,
                             std::size_t offset = 0, uint32_t match_options = 0) const;

 private:
  struct FreeCode {
    void operator()(pcre2_code* c) const { pcre2_code_free(c); }
  };
  std::unique_ptr<pcre2_code, FreeCode> code_;
};

// The plug-in's search in the same form; a failure of its limits or budget propagates.
MatchAnswer EngineFirstMatch(const CompiledExpression& expression, const std::string& subject,
                             std::size_t offset = 0, uint32_t match_options = 0);

}  // namespace vltest
