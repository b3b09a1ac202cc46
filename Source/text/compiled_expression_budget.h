// How long one call may spend matching, across every start position of every search it
// makes. The library's match limit counts per start position only, so a search that tries
// each of n positions at a cost of n steps (such as (a|b)*[cd] over a run of "a") would
// otherwise take quadratic time; here it ends as an error once the call's time is spent.
#pragma once

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

class MatchBudget {
 public:
  // One second, and a quarter of a second more per megabyte of text the call works on.
  static constexpr std::chrono::nanoseconds kBase = std::chrono::seconds(1);
  static constexpr std::chrono::nanoseconds kPerByte = std::chrono::nanoseconds(250);

  explicit MatchBudget(std::size_t text_bytes);

  // The library's callout, given this budget as its data: 0 to go on, PCRE2_ERROR_CALLOUT
  // (which ends the search) once the time is spent. The clock is read every few calls.
  static int callout(pcre2_callout_block* block, void* budget) noexcept;

 private:
  static constexpr unsigned kCallsBetweenChecks = 64;

  std::chrono::steady_clock::time_point deadline_;
  unsigned countdown_ = kCallsBetweenChecks;
  bool spent_ = false;
};

// The pattern with a callout that the engine runs at each start position it tries: placed
// after the settings that must open a pattern ((*UTF), (*CRLF), (*LIMIT_MATCH=n), ...),
// before everything else. A callout matches nothing, so what the pattern matches is
// unchanged; group numbers are unchanged too.
std::string PatternWithStartCallout(std::string_view pattern);
