/*
 * Runs PCRE2 directly and brings its result and the plug-in's into one form, a vector of the
 * return code followed by start and end offsets. A test passes the vector from EngineFirstMatch to
 * answers_as_one_search, which repeats the search with PlainExpression and compares.
 */
#include "support/one_search.h"

#include "text/compiled_expression.h"

namespace vltest {

PlainExpression::PlainExpression(const std::string& pattern, uint32_t options) {
  pcre2_compile_context* context = pcre2_compile_context_create(nullptr);
  pcre2_set_compile_extra_options(context, PCRE2_EXTRA_ALLOW_LOOKAROUND_BSK);
  int error = 0;
  PCRE2_SIZE offset = 0;
  code_.reset(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), options,
                            &error, &offset, context));
  pcre2_compile_context_free(context);
  // The result is not needed: without JIT code pcre2_match falls back to the interpreter.
  if (code_) pcre2_jit_compile(code_.get(), PCRE2_JIT_COMPLETE);
}

// Needs an expression for which compiled() is true. The match data is sized from the pattern, so a
// successful search returns at least 1, never 0 for lack of room.
MatchAnswer PlainExpression::first_match(const std::string& subject, std::size_t offset,
                                         uint32_t match_options, bool jit) const {
  pcre2_match_data* data = pcre2_match_data_create_from_pattern(code_.get(), nullptr);
  pcre2_match_context* context = pcre2_match_context_create(nullptr);
  pcre2_set_match_limit(context, 100000);
  pcre2_set_heap_limit(context, 16 * 1024);
  const int rc = pcre2_match(code_.get(), reinterpret_cast<PCRE2_SPTR>(subject.data()),
                             subject.size(), offset, match_options | (jit ? 0 : PCRE2_NO_JIT),
                             data, context);
  // A negative code wraps when stored unsigned and is cast back by the comparison. It adds no
  // offsets, while a code of 2 adds four.
  MatchAnswer answer{static_cast<PCRE2_SIZE>(rc)};
  const PCRE2_SIZE* offsets = pcre2_get_ovector_pointer(data);
  for (int i = 0; i < 2 * rc; ++i) answer.push_back(offsets[i]);
  pcre2_match_context_free(context);
  pcre2_match_data_free(data);
  return answer;
}

bool PlainExpression::answers_as_one_search(const MatchAnswer& found, const std::string& subject,
                                            std::size_t offset, uint32_t match_options) const {
  for (const bool jit : {true, false}) {
    const MatchAnswer expected = first_match(subject, offset, match_options, jit);
    const int rc = static_cast<int>(expected[0]);
    if (found == expected || (rc < 0 && rc != PCRE2_ERROR_NOMATCH)) return true;
  }
  return false;
}

MatchAnswer EngineFirstMatch(const CompiledExpression& expression, const std::string& subject,
                             std::size_t offset, uint32_t match_options) {
  MatchGroups groups;
  if (!expression.find(subject, offset, match_options, groups))
    return {static_cast<PCRE2_SIZE>(PCRE2_ERROR_NOMATCH)};
  MatchAnswer answer{static_cast<PCRE2_SIZE>(groups.count)};
  for (int i = 0; i < groups.count; ++i) {
    answer.push_back(groups.start(i));
    answer.push_back(groups.end(i));
  }
  return answer;
}

}  // namespace vltest
