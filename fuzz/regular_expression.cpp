// Random expressions, options, texts and replacements to VL_RegularExpression: no crash, no
// hang (a runaway search ends at the engine's limits or the call's time budget as an
// error), and the results keep their promises. How the engine bounds a search (pieces of
// start positions, or a callout at each) must change nothing: it finds what one plain
// search of the pattern finds (with the library's JIT or without), with pieces small enough for short texts to cross their
// edges.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/encoding.h"
#include "support/one_search.h"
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

// The engine's search (in pieces of start positions, or with the start-position callout)
// finds what one plain search finds; the callout never changes whether a pattern compiles.
// The flags' bits 0-3 are the compile options, 4 and 5 match options, 7 a start offset.
void check_engine(const std::string& pattern, const std::string& subject, uint8_t flags) {
  const uint32_t options = ((flags & 1) ? PCRE2_CASELESS : 0) | ((flags & 2) ? PCRE2_MULTILINE : 0) |
                           ((flags & 4) ? PCRE2_DOTALL : 0) | ((flags & 8) ? PCRE2_EXTENDED : 0);
  const uint32_t match_options =
      ((flags & 16) ? PCRE2_NOTEMPTY_ATSTART : 0) | ((flags & 32) ? PCRE2_NOTEMPTY : 0);
  const std::size_t offset = (flags & 128) ? subject.size() / 2 : 0;
  const vltest::PlainExpression plain(pattern, options);
  const vltest::PlainExpression instrumented(PatternWithStartCallout(pattern), options);
  require(plain.compiled() == instrumented.compiled());
  std::unique_ptr<CompiledExpression> ours;
  try {
    ours = std::make_unique<CompiledExpression>(pattern, options);
  } catch (const VLPlugin_Exception&) {
  }
  require(plain.compiled() == (ours != nullptr));
  if (!plain.compiled()) return;
  vltest::MatchAnswer found;
  try {
    found = vltest::EngineFirstMatch(*ours, subject, offset, match_options);
  } catch (const VLPlugin_Exception&) {
    return;  // the engine's limits or the budget
  }
  require(plain.answers_as_one_search(found, subject, offset, match_options));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const uint8_t flags = data[0];
  const auto t = texts_of(data + 1, size - 1);
  const std::string& expression = t[0];
  const std::string& text = t[1];
  const std::string& replacement = t[2];
  // Pieces of a few start positions, so that short texts cross many of their edges.
  FixSearchPieceForTesting(size % 5);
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
