// The JSON library's serialiser: numbers are written from their literal text.
#pragma once

#include <cstddef>
#include <cstdio>

#include "json/json_value.h"

namespace jsonlib {

// Output flags; the low five bits are the indentation.
constexpr std::size_t JSONLIB_MAX_INDENT = 0x1F;
constexpr std::size_t JSONLIB_COMPACT = 0x20;
constexpr std::size_t JSONLIB_ENSURE_ASCII = 0x40;
constexpr std::size_t JSONLIB_SORT_KEYS = 0x80;
constexpr std::size_t JSONLIB_PRESERVE_ORDER = 0x100;
constexpr std::size_t JSONLIB_ENCODE_ANY = 0x200;
constexpr std::size_t JSONLIB_ESCAPE_SLASH = 0x400;

// Receives the text in pieces, in order; non-zero fails the dump.
using json_dump_callback_t = int (*)(const char* buffer, std::size_t size, void* data);

// A new NUL-terminated text (free it with jsonp_free), or null.
char* json_dumps(const json_value* value, std::size_t flags);
int json_dump_callback(const json_value* value, json_dump_callback_t callback, void* data,
                       std::size_t flags);
int json_dumpf(const json_value* value, std::FILE* output, std::size_t flags);
int json_dump_file(const json_value* value, const char* path, std::size_t flags);
int do_dump(const json_value* value, std::size_t flags, int depth, json_dump_callback_t dump,
            void* data);

}  // namespace jsonlib
