// The JSON library's parser: strict UTF-8, numbers keep their literal text, every failure
// fills the error record with line, column (in characters), byte position and message.
#pragma once

#include <cstddef>
#include <cstdio>

#include "json/error_record.h"
#include "json/json_value.h"

namespace jsonlib {

// Load flags.
constexpr std::size_t JSONLIB_REJECT_DUPLICATES = 0x1;
constexpr std::size_t JSONLIB_DISABLE_EOF_CHECK = 0x2;
constexpr std::size_t JSONLIB_DECODE_ANY = 0x4;
constexpr std::size_t JSONLIB_DECODE_INT_AS_REAL = 0x8;
constexpr std::size_t JSONLIB_ALLOW_NUL = 0x10;

// Arrays and objects nest at most this deep; deeper input fails instead of exhausting the
// stack.
constexpr std::size_t kMaxParseDepth = 2048;

// Hands up to `size` bytes to the parser; 0 or (size_t)-1 ends the input.
using json_load_callback_t = std::size_t (*)(void* buffer, std::size_t size, void* data);

json_value* json_loads(const char* text, std::size_t flags, json_error_record* error);
json_value* json_loadb(const char* buffer, std::size_t length, std::size_t flags,
                       json_error_record* error);
json_value* json_loadf(std::FILE* input, std::size_t flags, json_error_record* error);
json_value* json_load_file(const char* path, std::size_t flags, json_error_record* error);
json_value* json_load_callback(json_load_callback_t callback, void* data, std::size_t flags,
                               json_error_record* error);

}  // namespace jsonlib
