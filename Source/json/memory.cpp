/*
 * Sends the JSON library's allocations through a replaceable pair of functions, malloc and free by
 * default.
 */
#include "json/memory.h"

#include <cstdlib>
#include <cstring>

namespace jsonlib {

namespace {
json_malloc_t do_malloc = std::malloc;
json_free_t do_free = std::free;
}  // namespace

// A size of zero gives null, just as a failure does.
void* jsonp_malloc(std::size_t size) { return size ? do_malloc(size) : nullptr; }

void jsonp_free(void* p) {
  if (p) do_free(p);
}

char* jsonp_strndup(const char* text, std::size_t length) {
  // Adding one for the terminator would wrap this length to zero.
  if (length == static_cast<std::size_t>(-1)) return nullptr;
  auto* copy = static_cast<char*>(jsonp_malloc(length + 1));
  if (!copy) return nullptr;
  std::memcpy(copy, text, length);
  copy[length] = '\0';
  return copy;
}

char* jsonp_strdup(const char* text) { return jsonp_strndup(text, std::strlen(text)); }

// Set both before the first allocation, since existing blocks would otherwise go to the new
// free_fn.
void json_set_alloc_funcs(json_malloc_t malloc_fn, json_free_t free_fn) {
  do_malloc = malloc_fn;
  do_free = free_fn;
}

void json_get_alloc_funcs(json_malloc_t* malloc_fn, json_free_t* free_fn) {
  if (malloc_fn) *malloc_fn = do_malloc;
  if (free_fn) *free_fn = do_free;
}

}  // namespace jsonlib
