#include "text/regular_expression.h"

#include <Poco/Exception.h>
#include <Poco/String.h>

#include "core/errors.h"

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

// The result for one item appended to out, so a per-line call builds one string.
void apply_to(const std::string& text, const Poco::RegularExpression& expression, int subst_options,
              const std::string& replacement, bool substitute, std::string& out) {
  try {
    if (substitute) {
      std::string changed = text;
      expression.subst(changed, 0, replacement, subst_options);
      out += changed;
      return;
    }
    std::string match;
    expression.extract(text, match, 0);
    out += match;
  } catch (const Poco::RegularExpressionException&) {
    raise_expression_error();
  }
}

}  // namespace

std::string ApplyRegularExpression(const std::string& text,
                                   const Poco::RegularExpression& expression,
                                   const std::string& options, const std::string& replacement,
                                   bool substitute) {
  std::string result;
  apply_to(text, expression, substitution_options(options), replacement, substitute, result);
  return result;
}

std::string RegularExpressionResult(const std::string& text, const std::string& expression,
                                    const std::string& options, const std::string& replacement,
                                    bool substitute) {
  const auto compiled = CompileRegularExpression(expression, options);
  const int subst_options = substitution_options(options);
  std::string joined;
  if (options.find('v') == std::string::npos) {
    apply_to(text, *compiled, subst_options, replacement, substitute, joined);
    return joined;
  }
  std::string line;  // reused: one buffer for every line
  std::string::size_type start = 0;
  for (;;) {
    const auto cut = text.find('\r', start);
    const auto line_end = cut == std::string::npos ? text.size() : cut;
    line.assign(text, start, line_end - start);
    apply_to(line, *compiled, subst_options, replacement, substitute, joined);
    if (cut == std::string::npos) break;
    joined += '\r';
    start = cut + 1;
  }
  return joined;
}
