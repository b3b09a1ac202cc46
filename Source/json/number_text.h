// Where a number value keeps its literal text (inline when short), shared by the value
// code and the copies.
#pragma once

#include "json/json_value.h"

namespace jsonlib {

inline const char* number_text(const json_number_t* n) {
  return n->head.text_length < kInlineTextSize ? n->inline_text : n->heap_text;
}

// Stores a copy of the text (at most kNumberTextMax bytes), freeing the old one; -1 and no
// change without memory.
int number_set_text(json_number_t* n, const char* text, std::size_t length);
void number_free_text(json_number_t* n);

}  // namespace jsonlib
