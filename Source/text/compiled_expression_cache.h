// Compiled patterns kept per thread: compiling, and above all the JIT's compiling and freeing
// of machine code (which the library serialises across threads), cost more than most
// searches, and a host calls the same expression again and again.
#pragma once

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "text/piece_starts.h"

struct CompiledCode {
  CompiledCode(const CompiledCode&) = delete;
  CompiledCode& operator=(const CompiledCode&) = delete;
  CompiledCode(pcre2_code* compiled, bool jit_compiled, bool searched_in_pieces)
      : code(compiled),
        jit(jit_compiled),
        in_pieces(searched_in_pieces),
        piece_starts(PieceStarts::Of(compiled)) {}
  ~CompiledCode() { pcre2_code_free(code); }

  pcre2_code* const code;
  const bool jit;
  // Searched in pieces of start positions (compiled to take an offset limit); otherwise the
  // pattern carries the start-position callout, or is anchored (one start position).
  const bool in_pieces;
  const PieceStarts piece_starts;
};

// The code of pattern with options among the thread's last few patterns, or null.
std::shared_ptr<const CompiledCode> FindThreadCompiledCode(std::string_view pattern,
                                                           uint32_t options);
// Keeps code in place of the thread's least recently used pattern; long patterns are not kept.
void KeepThreadCompiledCode(std::string_view pattern, uint32_t options,
                            std::shared_ptr<const CompiledCode> code);
