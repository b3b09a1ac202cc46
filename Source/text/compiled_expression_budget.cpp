#include "text/compiled_expression_budget.h"

#include <time.h>

#include <algorithm>
#include <cctype>
#include <iterator>

namespace {

// A clock read in a few nanoseconds, to the kernel's tick: fine enough for a budget of a
// second.
int64_t coarse_now() noexcept {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// The time a piece of a search may always take.
constexpr int64_t kLongPiece = 20'000'000;
constexpr int64_t kMostGrowth = 16;
constexpr std::size_t kLargestPiece = std::size_t{1} << 40;

thread_local std::optional<std::size_t> fixed_piece;

}  // namespace

void FixSearchPieceForTesting(std::optional<std::size_t> piece) { fixed_piece = piece; }

MatchBudget::MatchBudget(std::size_t text_bytes)
    : deadline_(coarse_now() + kBaseNanoseconds +
                kNanosecondsPerByte *
                    static_cast<int64_t>(std::min<std::size_t>(text_bytes, std::size_t{1} << 40))),
      last_piece_end_(coarse_now()) {
  if (fixed_piece) {
    piece_ = *fixed_piece;
    piece_fixed_ = true;
  }
}

bool MatchBudget::spent_now() noexcept {
  if (!spent_ && coarse_now() > deadline_) spent_ = true;
  return spent_;
}

bool MatchBudget::spent_at_search() noexcept {
  if (--searches_left_ != 0) return spent_;
  searches_left_ = kSearchesBetweenChecks;
  return spent_now();
}

bool MatchBudget::spent_after_first_piece() noexcept {
  last_piece_end_ = coarse_now();
  if (!spent_ && last_piece_end_ > deadline_) spent_ = true;
  return spent_;
}

bool MatchBudget::spent_after_piece() noexcept {
  const int64_t now = coarse_now();
  const int64_t took = now - last_piece_end_;
  last_piece_end_ = now;
  if (!spent_ && now > deadline_) spent_ = true;
  if (piece_fixed_ || spent_) return spent_;
  // A piece may take a quarter of the time left (at least kLongPiece). The next grows as
  // far as twice the cost of this one per position would fit (up to kMostGrowth times), so
  // the clock is still read well before the end; one whose cost is its first position (a
  // full attempt over a long line, such as .+x) soon makes few pieces.
  const int64_t allowed = std::max(kLongPiece, (deadline_ - now) / 4);
  if (took > allowed) {
    if (piece_ > 1) piece_ /= 2;
  } else {
    const int64_t growth = std::clamp<int64_t>(allowed / (2 * std::max<int64_t>(took, 1)), 1, kMostGrowth);
    piece_ = std::min(kLargestPiece, piece_ * static_cast<std::size_t>(growth));
  }
  return spent_;
}

int MatchBudget::callout(pcre2_callout_block*, void* data) noexcept {
  auto& budget = *static_cast<MatchBudget*>(data);
  if (--budget.callouts_left_ != 0) return 0;
  budget.callouts_left_ = kCallsBetweenChecks;
  if (budget.spent_now()) budget.callouts_left_ = 1;
  return budget.spent_ ? PCRE2_ERROR_CALLOUT : 0;
}

bool SearchableInPieces(std::string_view pattern) {
  for (const std::string_view changes_with_pieces : {"\\G", "(*COMMIT", "(*SKIP", "(*NOTEMPTY_ATSTART)"})
    if (pattern.find(changes_with_pieces) != std::string_view::npos) return false;
  return true;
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
