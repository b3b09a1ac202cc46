// The JSON library's allocation hooks: every allocation of the library goes through them,
// so a caller can count or fail allocations. Process-wide and unlocked: set them before any
// value is made.
#pragma once

#include <cstddef>

namespace jsonlib {

using json_malloc_t = void* (*)(std::size_t);
using json_free_t = void (*)(void*);

void* jsonp_malloc(std::size_t size);  // null for 0 bytes, without calling the hook
void jsonp_free(void* p);              // nothing for null
char* jsonp_strndup(const char* text, std::size_t length);
char* jsonp_strdup(const char* text);
void json_set_alloc_funcs(json_malloc_t malloc_fn, json_free_t free_fn);
void json_get_alloc_funcs(json_malloc_t* malloc_fn, json_free_t* free_fn);

}  // namespace jsonlib
