/*
 * Fills an error record: init empties it, and the setters then keep the first message, recognised
 * by a non-empty text. Call jsonp_error_init first, since jsonp_error_vset reads text before it
 * writes anything.
 */
#include "json/error_record.h"

#include <cstdio>
#include <cstring>

namespace jsonlib {

void jsonp_error_init(json_error_record* error, const char* source) {
  if (!error) return;
  error->text[0] = '\0';
  error->line = -1;
  error->column = -1;
  error->position = 0;
  if (source) {
    jsonp_error_set_source(error, source);
  } else {
    error->source[0] = '\0';
  }
}

void jsonp_error_set_source(json_error_record* error, const char* source) {
  if (!error || !source) return;
  const std::size_t length = std::strlen(source);
  if (length < kErrorSourceLength) {
    std::memcpy(error->source, source, length + 1);
  } else {
    // Room for the dots and the NUL leaves 76 bytes: a source of 100 bytes is copied from byte 24
    // on, and 3 + 76 + 1 fills the 80 exactly.
    const std::size_t kept = kErrorSourceLength - 4;
    std::memcpy(error->source, "...", 3);
    std::memcpy(error->source + 3, source + length - kept, kept + 1);
  }
}

void jsonp_error_set(json_error_record* error, int line, int column, std::size_t position,
                     const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  jsonp_error_vset(error, line, column, position, format, ap);
  va_end(ap);
}

void jsonp_error_vset(json_error_record* error, int line, int column, std::size_t position,
                      const char* format, va_list ap) {
  if (!error || error->text[0] != '\0') return;
  error->line = line;
  error->column = column;
  error->position = static_cast<int>(position);
  std::vsnprintf(error->text, kErrorTextLength, format, ap);
}

}  // namespace jsonlib
