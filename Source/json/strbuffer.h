// The JSON library's growable byte buffer: always NUL-terminated, grown through the
// library's allocation hooks.
#pragma once

#include <cstddef>

namespace jsonlib {

struct strbuffer {
  char* value = nullptr;
  std::size_t length = 0;  // bytes used, without the terminator
  std::size_t size = 0;    // bytes allocated
};

int strbuffer_init(strbuffer* buffer);  // capacity 16, empty; -1 without memory
void strbuffer_close(strbuffer* buffer);
void strbuffer_clear(strbuffer* buffer);
const char* strbuffer_value(const strbuffer* buffer);
// Hands the text to the caller (free it with jsonp_free) and leaves the buffer empty.
char* strbuffer_steal_value(strbuffer* buffer);
int strbuffer_append(strbuffer* buffer, const char* text);
int strbuffer_append_byte(strbuffer* buffer, char byte);
int strbuffer_append_bytes(strbuffer* buffer, const char* data, std::size_t size);
char strbuffer_pop(strbuffer* buffer);  // the last byte, removed; 0 when empty

}  // namespace jsonlib
