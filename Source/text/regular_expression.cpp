#include "text/regular_expression.h"

#include <Poco/String.h>

#include <cstring>
#include <string_view>

#include "text/regular_expression_replacement.h"

namespace {

std::string lower_ascii(std::string options) {
  Poco::toLowerInPlace(options);
  return options;
}

}  // namespace

CompiledExpression CompileRegularExpression(const std::string& expression,
                                            const std::string& options, std::size_t text_bytes) {
  const std::string letters = lower_ascii(options);
  uint32_t compile_options = 0;
  if (letters.find('i') != std::string::npos) compile_options |= PCRE2_CASELESS;
  if (letters.find('m') != std::string::npos) compile_options |= PCRE2_MULTILINE;
  if (letters.find('s') != std::string::npos) compile_options |= PCRE2_DOTALL;
  if (letters.find('x') != std::string::npos) compile_options |= PCRE2_EXTENDED;
  return CompiledExpression(expression, compile_options, text_bytes);
}

namespace {

// What one call applies to each of its items, prepared once.
struct Application {
  const CompiledExpression& expression;
  bool global;
  const RegularExpressionReplacement& replacement;
  bool substitute;
};

bool is_global(const std::string& options) {
  return lower_ascii(options).find('g') != std::string::npos;
}

// The first match of item appended to out. A match that ends before it starts (\K in a
// lookahead) gives the item from the match's start on, as the library's wrapper answers.
void extract_into(std::string_view item, const CompiledExpression& expression, std::string& out) {
  MatchGroups groups;
  if (!expression.find(item, 0, 0, groups)) return;
  const std::size_t start = groups.start();
  const std::size_t end = groups.end() < start ? item.size() : groups.end();
  out.append(item.substr(start, end - start));
}

// The result of one item appended to out; item's bytes are scratch when substituting.
void apply_into(char* item, std::size_t length, const Application& call, std::string& out) {
  if (call.substitute)
    SubstituteMatches(item, length, call.expression, call.replacement, call.global, out);
  else
    extract_into({item, length}, call.expression, out);
}

}  // namespace

std::string ApplyRegularExpression(std::string text, const CompiledExpression& expression,
                                   const std::string& options, const std::string& replacement,
                                   bool substitute) {
  const RegularExpressionReplacement pieces(replacement);
  std::string result;
  if (substitute) result.reserve(text.size());
  apply_into(text.data(), text.size(), {expression, is_global(options), pieces, substitute},
             result);
  return result;
}

std::string RegularExpressionResult(std::span<char> text, const std::string& expression,
                                    const std::string& options, const std::string& replacement,
                                    bool substitute) {
  const CompiledExpression compiled = CompileRegularExpression(expression, options, text.size());
  const RegularExpressionReplacement pieces(replacement);
  const Application call{compiled, is_global(options), pieces, substitute};
  std::string result;
  // Room for replacements an eighth longer than what they replace, untouched until written:
  // growing past the text's size would copy the whole result once more.
  if (substitute) result.reserve(text.size() + text.size() / 8);
  if (options.find('v') == std::string::npos) {
    apply_into(text.data(), text.size(), call, result);
    return result;
  }
  // Per line: each line matched where it lies in the text, every result appended to one
  // string.
  char* line = text.data();
  char* const end = line + text.size();
  for (;;) {
    char* const cut = static_cast<char*>(std::memchr(line, '\r', static_cast<std::size_t>(end - line)));
    char* const line_end = cut ? cut : end;
    apply_into(line, static_cast<std::size_t>(line_end - line), call, result);
    if (!cut) break;
    result += '\r';
    line = cut + 1;
  }
  return result;
}

std::string RegularExpressionResult(std::string text, const std::string& expression,
                                    const std::string& options, const std::string& replacement,
                                    bool substitute) {
  return RegularExpressionResult(std::span<char>(text), expression, options, replacement,
                                 substitute);
}
