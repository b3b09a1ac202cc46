#include "text/regular_expression.h"

#include <Poco/Exception.h>
#include <Poco/String.h>

#include "core/errors.h"
#include "text/regular_expression_replacement.h"

namespace {

// Depth of the engine's recursion that fits a thread's stack with room to spare (about
// 800 bytes a level).
constexpr const char* kRecursionLimit = "(*LIMIT_RECURSION=2500)";

[[noreturn]] void raise_expression_error() { throw VLPlugin_Exception(vl_code::kFailed); }

std::string lower_ascii(std::string options) {
  Poco::toLowerInPlace(options);
  return options;
}

}  // namespace

std::unique_ptr<Poco::RegularExpression> CompileRegularExpression(const std::string& expression,
                                                                  const std::string& options) {
  const std::string letters = lower_ascii(options);
  int compile_options = 0;
  if (letters.find('i') != std::string::npos)
    compile_options |= Poco::RegularExpression::RE_CASELESS;
  if (letters.find('m') != std::string::npos)
    compile_options |= Poco::RegularExpression::RE_MULTILINE;
  if (letters.find('s') != std::string::npos) compile_options |= Poco::RegularExpression::RE_DOTALL;
  if (letters.find('x') != std::string::npos)
    compile_options |= Poco::RegularExpression::RE_EXTENDED;
  try {
    // Studied once per call: the engine then skips start positions that cannot begin a
    // match, which changes no result and makes long texts several times faster.
    return std::make_unique<Poco::RegularExpression>(kRecursionLimit + expression, compile_options,
                                                     /*study=*/true);
  } catch (const Poco::RegularExpressionException&) {
    raise_expression_error();
  }
}

namespace {

int substitution_options(const std::string& options) {
  int flags = Poco::RegularExpression::RE_NOTEMPTY;
  if (lower_ascii(options).find('g') != std::string::npos)
    flags |= Poco::RegularExpression::RE_GLOBAL;
  return flags;
}

// What one call applies to each of its items, prepared once.
struct Application {
  const Poco::RegularExpression& expression;
  int subst_options;
  const RegularExpressionReplacement& replacement;
  bool substitute;
};

// Runs work, turning the library's failures into the call's error.
template <typename Work>
void guarded(Work work) {
  try {
    work();
  } catch (const Poco::RegularExpressionException&) {
    raise_expression_error();
  }
}

// The first match of item appended to out.
void extract_into(const std::string& item, const Application& call, std::string& out) {
  guarded([&] {
    Poco::RegularExpression::Match match;
    call.expression.match(item, 0, match, 0);
    if (match.offset != std::string::npos) out.append(item, match.offset, match.length);
  });
}

// The replacement applied to item in place.
void substitute_in(std::string& item, const Application& call) {
  guarded([&] {
    SubstituteMatches(item, call.expression, call.replacement, call.subst_options);
  });
}

// The result for one text: read as it is to extract, copied only to be changed.
std::string apply_to_text(const std::string& text, const Application& call) {
  std::string result;
  if (!call.substitute) {
    extract_into(text, call, result);
    return result;
  }
  result = text;
  substitute_in(result, call);
  return result;
}

}  // namespace

std::string ApplyRegularExpression(const std::string& text,
                                   const Poco::RegularExpression& expression,
                                   const std::string& options, const std::string& replacement,
                                   bool substitute) {
  const RegularExpressionReplacement pieces(replacement);
  return apply_to_text(text, {expression, substitution_options(options), pieces, substitute});
}

std::string RegularExpressionResult(const std::string& text, const std::string& expression,
                                    const std::string& options, const std::string& replacement,
                                    bool substitute) {
  const auto compiled = CompileRegularExpression(expression, options);
  const RegularExpressionReplacement pieces(replacement);
  const Application call{*compiled, substitution_options(options), pieces, substitute};
  if (options.find('v') == std::string::npos) return apply_to_text(text, call);
  // Per line: one reused buffer for the line, every result appended to one string.
  std::string joined;
  std::string line;
  std::string::size_type start = 0;
  for (;;) {
    const auto cut = text.find('\r', start);
    const auto line_end = cut == std::string::npos ? text.size() : cut;
    line.assign(text, start, line_end - start);
    if (substitute) {
      substitute_in(line, call);
      joined += line;
    } else {
      extract_into(line, call, joined);
    }
    if (cut == std::string::npos) break;
    joined += '\r';
    start = cut + 1;
  }
  return joined;
}
