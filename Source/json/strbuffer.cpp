/*
 * Holds text in one block whose `length` stays below `size`, so the terminator has a place after
 * each append. All growth happens in strbuffer_append_bytes, which the other append functions use
 * when the fast path does not apply. Closing or stealing leaves a null block of size 0, which the
 * next append replaces with a new one.
 */
#include "json/strbuffer.h"

#include <cstring>

#include "json/memory.h"

namespace jsonlib {

namespace {
constexpr std::size_t kInitialSize = 16;
constexpr std::size_t kMaxSize = static_cast<std::size_t>(-1);
}  // namespace

int strbuffer_init(strbuffer* buffer) {
  buffer->size = kInitialSize;
  buffer->length = 0;
  buffer->value = static_cast<char*>(jsonp_malloc(buffer->size));
  if (!buffer->value) return -1;
  buffer->value[0] = '\0';
  return 0;
}

void strbuffer_close(strbuffer* buffer) {
  jsonp_free(buffer->value);
  buffer->value = nullptr;
  buffer->size = 0;
  buffer->length = 0;
}

void strbuffer_clear(strbuffer* buffer) {
  buffer->length = 0;
  // The block is kept for reuse; a closed or stolen buffer has none to terminate.
  if (buffer->value) buffer->value[0] = '\0';
}

const char* strbuffer_value(const strbuffer* buffer) { return buffer->value; }

char* strbuffer_steal_value(strbuffer* buffer) {
  char* result = buffer->value;
  buffer->value = nullptr;
  buffer->length = 0;
  buffer->size = 0;
  return result;
}

int strbuffer_append(strbuffer* buffer, const char* text) {
  return strbuffer_append_bytes(buffer, text, std::strlen(text));
}

int strbuffer_append_byte(strbuffer* buffer, char byte) {
  if (buffer->length + 1 < buffer->size) {  // the common case, without the general path
    buffer->value[buffer->length++] = byte;
    buffer->value[buffer->length] = '\0';
    return 0;
  }
  return strbuffer_append_bytes(buffer, &byte, 1);
}

int strbuffer_append_bytes(strbuffer* buffer, const char* data, std::size_t size) {
  // Equality also grows, because one byte is reserved for the terminator: with size 16 and length
  // 10, 5 bytes fit but 6 do not.
  if (size >= buffer->size - buffer->length) {
    // Neither the doubling nor length + size + 1 may wrap around.
    if (buffer->size > kMaxSize / 2 || size > kMaxSize - 1 - buffer->length) return -1;
    std::size_t new_size = buffer->size * 2;
    // Doubling keeps repeated appends cheap, but a big piece may need more: size 16, length 10 and
    // 30 new bytes give 41, not 32.
    if (new_size < buffer->length + size + 1) new_size = buffer->length + size + 1;
    // The hooks offer no realloc, so the text moves to a new block. On failure the old text is
    // still intact.
    auto* grown = static_cast<char*>(jsonp_malloc(new_size));
    if (!grown) return -1;
    if (buffer->value) std::memcpy(grown, buffer->value, buffer->length);
    // The old block is gone before `data` is copied, so `data` must not point into this buffer.
    jsonp_free(buffer->value);
    buffer->value = grown;
    buffer->size = new_size;
  }
  std::memcpy(buffer->value + buffer->length, data, size);
  buffer->length += size;
  buffer->value[buffer->length] = '\0';
  return 0;
}

char strbuffer_pop(strbuffer* buffer) {
  if (buffer->length == 0) return '\0';
  const char c = buffer->value[--buffer->length];
  buffer->value[buffer->length] = '\0';
  return c;
}

}  // namespace jsonlib
