// Where a search run in pieces of start positions may begin its next piece: exactly where
// one search of the whole text would begin its next attempt, so that the pieces try the
// same positions in the same order as one search does.
#pragma once

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cstddef>
#include <string_view>

struct PieceStarts {
  // Read from the compiled pattern: its UTF mode.
  static PieceStarts Of(const pcre2_code* code);

  // Whether pieces can find what one search finds at all. Not for a pattern the library
  // tries only at line starts (.* or multi-line ^ opening every branch), which a piece's
  // own first position is not; nor for one limited to its first line; nor where the
  // newline convention reads CR LF as one break (CRLF, ANYCRLF, ANY) and the pattern has
  // no CR or LF of its own: the interpreter then never starts on the LF of a pair, but the
  // JIT's scans for a pattern's first characters can, so a piece's start could not follow
  // both.
  static bool Allowed(const pcre2_code* code);

  // The position one search tries after failing at every position up to limit (limit less
  // than subject's size): the next character's first byte in UTF mode.
  std::size_t after(std::string_view subject, std::size_t limit) const;

  bool utf = false;
};
