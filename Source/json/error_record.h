// Where and why a JSON parse (or a path store) failed. The first message wins.
#pragma once

#include <cstdarg>
#include <cstddef>

namespace jsonlib {

constexpr std::size_t kErrorSourceLength = 80;
constexpr std::size_t kErrorTextLength = 160;

struct json_error_record {
  int line;
  int column;
  int position;
  char source[kErrorSourceLength];
  char text[kErrorTextLength];
};

void jsonp_error_init(json_error_record* error, const char* source);
// A source of 80 bytes or more is kept as "..." and its last 76 bytes.
void jsonp_error_set_source(json_error_record* error, const char* source);
void jsonp_error_set(json_error_record* error, int line, int column, std::size_t position,
                     const char* format, ...) __attribute__((format(printf, 5, 6)));
void jsonp_error_vset(json_error_record* error, int line, int column, std::size_t position,
                      const char* format, va_list ap) __attribute__((format(printf, 5, 0)));

}  // namespace jsonlib
