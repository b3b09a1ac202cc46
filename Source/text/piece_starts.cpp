/*
 * Queries the compiled pattern for the facts that decide whether pieces are allowed, and steps
 * from one piece's last position to the next piece's first.
 */
#include "text/piece_starts.h"

namespace {

uint32_t info(const pcre2_code* code, uint32_t what) {
  uint32_t value = 0;
  // The library writes through an untyped pointer, so what must name an item of uint32_t size.
  pcre2_pattern_info(code, what, &value);
  return value;
}

// A start at a line start only (PCRE2_INFO_FIRSTCODETYPE).
constexpr uint32_t kFirstCodeAtLineStart = 2;

bool is_continuation_byte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

PieceStarts PieceStarts::Of(const pcre2_code* code) {
  PieceStarts starts;
  // ALLOPTIONS also reflects settings opening the pattern, so (*UTF) counts too.
  starts.utf = (info(code, PCRE2_INFO_ALLOPTIONS) & PCRE2_UTF) != 0;
  return starts;
}

bool PieceStarts::Allowed(const pcre2_code* code) {
  const uint32_t newline = info(code, PCRE2_INFO_NEWLINE);
  const bool pair_is_one_break = newline == PCRE2_NEWLINE_CRLF ||
                                 newline == PCRE2_NEWLINE_ANYCRLF || newline == PCRE2_NEWLINE_ANY;
  return info(code, PCRE2_INFO_FIRSTCODETYPE) != kFirstCodeAtLineStart &&
         (info(code, PCRE2_INFO_ALLOPTIONS) & PCRE2_FIRSTLINE) == 0 &&
         !(pair_is_one_break && info(code, PCRE2_INFO_HASCRORLF) == 0);
}

std::size_t PieceStarts::after(std::string_view subject, std::size_t limit) const {
  std::size_t next = limit + 1;
  if (utf)
    while (next < subject.size() && is_continuation_byte(subject[next])) ++next;
  return next;
}
