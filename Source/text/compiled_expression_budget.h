// How long one call may spend matching, across every start position of every search it
// makes. The library's match limit counts per start position only, so a search that tries
// each of n positions at a cost of n steps (such as (a|b)*[cd] over a run of "a") would
// otherwise take quadratic time; here it ends as an error once the call's time is spent.
//
// The budget is looked at between searches and, within one search, either between pieces
// of start positions (the engine's offset limit ends each piece; what a search finds is the
// same, since every position is still tried in order, each piece starting where one search
// would go on: see PieceStarts) or, for patterns where pieces would change what is found
// (\G, (*COMMIT), (*SKIP), (*NOTEMPTY_ATSTART), patterns tried at line starts only), at a
// callout the engine runs at every start position it tries.
#pragma once

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class MatchBudget {
 public:
  // One second, and a quarter of a second more per megabyte of text the call works on.
  static constexpr int64_t kBaseNanoseconds = 1'000'000'000;
  static constexpr int64_t kNanosecondsPerByte = 250;

  explicit MatchBudget(std::size_t text_bytes);

  // Whether the time is spent, looked at every few searches.
  bool spent_at_search() noexcept;
  // The start positions the next piece of a search covers.
  std::size_t piece() const noexcept { return piece_; }
  // After a search's first piece found nothing: whether the time is spent.
  bool spent_after_first_piece() noexcept;
  // After a later piece found nothing: whether the time is spent; the next piece is sized
  // so that it takes a few milliseconds, or up to a quarter of the time left.
  bool spent_after_piece() noexcept;

  // The library's callout, given this budget as its data: 0 to go on, PCRE2_ERROR_CALLOUT
  // (which ends the search) once the time is spent. The clock is read every few calls.
  static int callout(pcre2_callout_block* block, void* budget) noexcept;

 private:
  static constexpr unsigned kCallsBetweenChecks = 64;
  static constexpr unsigned kSearchesBetweenChecks = 16;

  bool spent_now() noexcept;

  int64_t deadline_;
  int64_t last_piece_end_;
  std::size_t piece_ = 64;
  bool piece_fixed_ = false;
  unsigned callouts_left_ = kCallsBetweenChecks;
  unsigned searches_left_ = kSearchesBetweenChecks;
  bool spent_ = false;
};

// For tests, on the calling thread: the pieces of budgets made from now on end this many
// positions after their start and keep that size; nullopt for the usual sizes.
void FixSearchPieceForTesting(std::optional<std::size_t> piece);

// Whether a search of pattern may run in pieces of start positions with the same result:
// not when it uses \G (true at the search's start), verbs that end a search or move its
// next start ((*COMMIT), (*SKIP)) or refuses an empty match at the search's start only
// ((*NOTEMPTY_ATSTART)). Decided from the pattern's text, erring towards no; the compiled
// pattern may still rule pieces out (PieceStarts::Allowed).
bool SearchableInPieces(std::string_view pattern);

// The pattern with a callout that the engine runs at each start position it tries: placed
// after the settings that must open a pattern ((*UTF), (*CRLF), (*LIMIT_MATCH=n), ...),
// before everything else. A callout matches nothing, so what the pattern matches is
// unchanged; group numbers are unchanged too.
std::string PatternWithStartCallout(std::string_view pattern);
