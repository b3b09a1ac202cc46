// Random expressions, options, texts and replacements to VL_RegularExpression: no crash, no
// hang (a runaway search ends at the engine's limits or the call's time budget as an
// error), and the results keep their promises. How the engine bounds a search (pieces of
// start positions, or a callout at each) must change nothing: it finds what one plain
// search of the pattern finds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/encoding.h"
#include "support/plugin_call.h"
#include "core/errors.h"
#include "text/compiled_expression.h"
#include "text/compiled_expression_budget.h"
#include "text/regular_expression_functions.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

// The input after its control byte, cut at zero bytes into expression, text, replacement.
std::vector<std::string> texts_of(const uint8_t* data, std::size_t size) {
  std::vector<std::string> texts(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0 && texts.size() < 3) {
      texts.emplace_back();
    } else {
      texts.back() += static_cast<char>(data[i]);
    }
  }
  texts.resize(3);
  return texts;
}

struct FreeCode {
  void operator()(pcre2_code* c) const { pcre2_code_free(c); }
};
using Code = std::unique_ptr<pcre2_code, FreeCode>;

Code compile(const std::string& pattern, uint32_t options) {
  pcre2_compile_context* context = pcre2_compile_context_create(nullptr);
  pcre2_set_compile_extra_options(context, PCRE2_EXTRA_ALLOW_LOOKAROUND_BSK);
  int error = 0;
  PCRE2_SIZE offset = 0;
  Code code(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), options,
                          &error, &offset, context));
  pcre2_compile_context_free(context);
  if (code) pcre2_jit_compile(code.get(), PCRE2_JIT_COMPLETE);
  return code;
}

int count_callout(pcre2_callout_block*, void*) { return 0; }

// The first match's offsets, or the library's failure code.
std::vector<PCRE2_SIZE> first_match(const pcre2_code* code, const std::string& subject) {
  pcre2_match_data* data = pcre2_match_data_create_from_pattern(code, nullptr);
  pcre2_match_context* context = pcre2_match_context_create(nullptr);
  pcre2_set_match_limit(context, 100000);
  pcre2_set_heap_limit(context, 16 * 1024);
  pcre2_set_callout(context, count_callout, nullptr);
  const int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(),
                             0, 0, data, context);
  std::vector<PCRE2_SIZE> answer{static_cast<PCRE2_SIZE>(rc)};
  const PCRE2_SIZE* offsets = pcre2_get_ovector_pointer(data);
  for (int i = 0; i < 2 * rc; ++i) answer.push_back(offsets[i]);
  pcre2_match_context_free(context);
  pcre2_match_data_free(data);
  return answer;
}

// The engine's search (in pieces of start positions, or with the start-position callout)
// finds what one plain search finds; the callout never changes whether a pattern compiles.
void check_engine(const std::string& pattern, const std::string& subject, uint8_t flags) {
  const uint32_t options = ((flags & 1) ? PCRE2_CASELESS : 0) | ((flags & 2) ? PCRE2_MULTILINE : 0) |
                           ((flags & 4) ? PCRE2_DOTALL : 0) | ((flags & 8) ? PCRE2_EXTENDED : 0);
  const Code plain = compile(pattern, options);
  const Code instrumented = compile(PatternWithStartCallout(pattern), options);
  require(!plain == !instrumented);
  std::unique_ptr<CompiledExpression> ours;
  try {
    ours = std::make_unique<CompiledExpression>(pattern, options);
  } catch (const VLPlugin_Exception&) {
  }
  require(!plain == !ours);
  if (!plain) return;
  const auto expected = first_match(plain.get(), subject);
  if (static_cast<int>(expected[0]) < 0 && static_cast<int>(expected[0]) != PCRE2_ERROR_NOMATCH)
    return;  // a limit of the plain search
  MatchGroups groups;
  std::vector<PCRE2_SIZE> found;
  try {
    if (!ours->find(subject, 0, 0, groups)) {
      found = {static_cast<PCRE2_SIZE>(PCRE2_ERROR_NOMATCH)};
    } else {
      found = {static_cast<PCRE2_SIZE>(groups.count)};
      for (int i = 0; i < groups.count; ++i) {
        found.push_back(groups.start(i));
        found.push_back(groups.end(i));
      }
    }
  } catch (const VLPlugin_Exception&) {
    return;  // the engine's limits or the budget
  }
  require(found == expected);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const uint8_t flags = data[0];
  const auto t = texts_of(data + 1, size - 1);
  const std::string& expression = t[0];
  const std::string& text = t[1];
  const std::string& replacement = t[2];
  // The expression as the plug-in reads it: up to its first zero byte, which texts_of made
  // impossible.
  check_engine(expression, text, flags);

  std::string options;
  for (int bit = 0; bit < 6; ++bit)
    if ((flags >> bit) & 1) options += "imsxgv"[bit];
  const bool substitute = flags & 0x40;
  std::vector<vltest::Arg> args = {vltest::text(text), vltest::text(expression),
                                   vltest::text(options)};
  if (substitute) args.push_back(vltest::text(replacement));
  const auto r = vltest::call(VL_RegularExpression, 240, args);
  require(r.code == 0 || r.last_error != 0);  // a failure always leaves its code
  if (r.code != 0 || !IsValidUTF8(text) || !IsValidUTF8(expression)) return 0;
  const bool per_line = options.find('v') != std::string::npos;
  if (!substitute && !per_line) {
    require(text.find(r.text) != std::string::npos);  // the match is a piece of the text
  } else if (substitute && replacement == "$0" && IsValidUTF8(replacement)) {
    require(r.text == text);  // every match replaced by itself
  }
  return 0;
}
