// Where a search run in pieces of start positions may begin its next piece: exactly where
// one search of the whole text would begin its next attempt, so that the pieces try the
// same positions in the same order as one search does.
#pragma once

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cstddef>
#include <string_view>

struct PieceStarts {
  // Read from the compiled pattern: its UTF mode, its newline convention and whether it
  // matches CR or LF itself.
  static PieceStarts Of(const pcre2_code* code);

  // Whether pieces can find what one search finds at all: not for a pattern the library
  // tries only at line starts (.* or ^ in multi-line mode opening every branch), which a
  // piece's own first position is not, nor for one whose first line is its whole reach.
  static bool Allowed(const pcre2_code* code);

  // The position one search tries after failing at every position up to limit (limit less
  // than subject's size): the next character's first byte in UTF mode, and past the LF of
  // a CR LF pair where the library steps over it.
  std::size_t after(std::string_view subject, std::size_t limit) const;

  bool utf = false;
  // The newline convention reads CR LF as one break (CRLF, ANYCRLF, ANY) and the pattern
  // has no CR or LF of its own: the library never starts an attempt between the two.
  bool skips_lf_after_cr = false;
};
