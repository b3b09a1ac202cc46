#include "text/compiled_expression_budget.h"

#include <algorithm>
#include <cctype>
#include <iterator>

MatchBudget::MatchBudget(std::size_t text_bytes)
    : deadline_(std::chrono::steady_clock::now() + kBase +
                kPerByte * static_cast<std::int64_t>(
                               std::min<std::size_t>(text_bytes, std::size_t{1} << 40))) {}

int MatchBudget::callout(pcre2_callout_block*, void* data) noexcept {
  auto& budget = *static_cast<MatchBudget*>(data);
  if (--budget.countdown_ != 0) return 0;
  budget.countdown_ = kCallsBetweenChecks;
  if (!budget.spent_ && std::chrono::steady_clock::now() > budget.deadline_) budget.spent_ = true;
  if (budget.spent_) budget.countdown_ = 1;
  return budget.spent_ ? PCRE2_ERROR_CALLOUT : 0;
}

namespace {

// The settings the library reads only at the very start of a pattern, each "(*NAME)"; the
// limits are "(*NAME=digits)".
constexpr std::string_view kStartSettings[] = {
    "UTF8",   "UTF",     "UCP",         "NOTEMPTY",   "NOTEMPTY_ATSTART", "NO_AUTO_POSSESS",
    "NO_DOTSTAR_ANCHOR", "NO_JIT",      "NO_START_OPT", "CR",   "LF",   "CRLF",
    "ANY",    "NUL",     "ANYCRLF",     "BSR_ANYCRLF", "BSR_UNICODE"};
constexpr std::string_view kStartLimits[] = {"LIMIT_HEAP=", "LIMIT_MATCH=", "LIMIT_DEPTH=",
                                             "LIMIT_RECURSION="};

// The length of the start setting that text opens with, 0 when it opens with none.
std::size_t start_setting_length(std::string_view text) {
  if (text.substr(0, 2) != "(*") return 0;
  const std::string_view rest = text.substr(2);
  const auto close = rest.find(')');
  if (close == std::string_view::npos) return 0;
  const std::string_view name = rest.substr(0, close);
  const bool setting =
      std::find(std::begin(kStartSettings), std::end(kStartSettings), name) !=
          std::end(kStartSettings) ||
      std::any_of(std::begin(kStartLimits), std::end(kStartLimits), [&](std::string_view limit) {
        return name.size() > limit.size() && name.substr(0, limit.size()) == limit &&
               std::all_of(name.begin() + static_cast<std::ptrdiff_t>(limit.size()), name.end(),
                           [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
      });
  return setting ? close + 3 : 0;
}

}  // namespace

std::string PatternWithStartCallout(std::string_view pattern) {
  std::size_t settings = 0;
  while (const std::size_t n = start_setting_length(pattern.substr(settings))) settings += n;
  std::string instrumented;
  instrumented.reserve(pattern.size() + 4);
  instrumented.append(pattern.substr(0, settings)).append("(?C)").append(pattern.substr(settings));
  return instrumented;
}
