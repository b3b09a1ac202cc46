/*
 * Walks a path by cutting a private copy of its text in place at each delimiter. Both functions
 * run the same small state machine: `expect` holds the delimiters looked for next, `token` the
 * start of the text being read and `cursor` the value reached so far. The lookup answers null at
 * the first step that cannot be taken. The store also makes missing objects on the way and applies
 * the last step after its loop, which is why it keeps the parent and the last index.
 */
#include "json/path.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "json/memory.h"

namespace jsonlib {

namespace {

constexpr const char* kNameDelimiters = ".[";
constexpr const char* kIndexEnd = "]";

// The copies come from jsonp_strdup, so they must go back through the library's free hook and not
// through plain free.
struct FreeText {
  void operator()(char* p) const { jsonp_free(p); }
};

// The index text as a whole, base 0; false when anything is left over.
bool parse_index(const char* text, std::size_t* index) {
  char* end = nullptr;
  // Base 0 means "0x10" is 16 and "010" is 8. A number too large for long is clamped by strtol,
  // not reported here.
  const long value = std::strtol(text, &end, 0);
  if (*end) return false;
  *index = static_cast<std::size_t>(value);  // negative indices become out of range
  return true;
}

}  // namespace

json_value* json_path_get(const json_value* root, const char* path) {
  if (!root || !path || path[0] != '$') return nullptr;
  // The walk writes terminators into the text, so it needs its own copy; the unique_ptr frees it
  // on each return.
  std::unique_ptr<char, FreeText> copy(jsonp_strdup(path));
  if (!copy) return nullptr;
  const json_value* cursor = root;
  // For "$" alone nothing follows, the loop does not run and the root itself is the answer.
  char* peek = copy.get() + 1;
  char* token = nullptr;  // the text of the step being read; null right after "$" or "]"
  const char* expect = kNameDelimiters;
  char delimiter = '\0';
  // For "$.a[2]" the first pass stops at ".", the second ends "a" at "[" and looks it up, and the
  // third ends "2" at "]" and takes that element. A final name leaves `peek` null, and a missing
  // member leaves `cursor` null; either ends the loop.
  while (peek && *peek && cursor) {
    char* last_peek = peek;
    peek = std::strpbrk(peek, expect);
    if (peek) {
      if (!token && peek != last_peek) return nullptr;  // text after "$" or "]"
      delimiter = *peek;
      *peek++ = '\0';
    } else if (expect != kNameDelimiters || !token) {
      return nullptr;  // no "]", or text after "$" or "]" up to the end
    }
    if (expect == kNameDelimiters) {
      if (token) cursor = json_object_get(cursor, token);
      // After the final name `delimiter` still holds the previous one, which does no harm because
      // a null `peek` ends the loop.
      expect = delimiter == '[' ? kIndexEnd : kNameDelimiters;
      token = peek;
    } else {
      std::size_t index = 0;
      if (!parse_index(token, &index)) return nullptr;
      cursor = json_array_get(cursor, index);
      token = nullptr;
      expect = kNameDelimiters;
    }
  }
  return const_cast<json_value*>(cursor);
}

int json_path_set_new(json_value* root, const char* path, json_value* value, std::size_t flags,
                      json_error_record* error) {
  // Takes ownership before the first check, so that each early return also releases the value.
  std::unique_ptr<json_value, json_releaser> owned(value);
  jsonp_error_init(error, "<path>");
  if (!root || !path || flags || !value) {
    jsonp_error_set(error, -1, -1, 0, "invalid argument");
    return -1;
  }
  if (path[0] != '$') {
    jsonp_error_set(error, -1, -1, 0, "path should start with $");
    return -1;
  }
  std::unique_ptr<char, FreeText> copy(jsonp_strdup(path));
  if (!copy) return -1;
  char* const buffer = copy.get();
  const std::size_t path_length = std::strlen(buffer);
  const auto fail = [&](std::size_t position, const char* message) {
    jsonp_error_set(error, -1, -1, position, "%s", message);
    return -1;
  };

  json_value* cursor = root;
  json_value* parent = nullptr;
  char* peek = buffer + 1;
  char* token = nullptr;
  const char* expect = kNameDelimiters;
  char delimiter = '\0';
  bool ended_on_index = false;
  std::size_t last_index = 0;
  while (*peek) {
    char* last_peek = peek;
    peek = std::strpbrk(last_peek, expect);
    if (!peek) {
      if (expect == kNameDelimiters) {
        if (!token) return fail(static_cast<std::size_t>(last_peek - buffer), "unexpected trailing chars");
        // The last name is not looked up, since it may not exist yet.
        break;  // the final name, stored below
      }
      return fail(path_length, "missing ']'?");
    }
    if (!token && peek != last_peek)
      return fail(static_cast<std::size_t>(last_peek - buffer), "unexpected trailing chars");
    delimiter = *peek;
    *peek++ = '\0';
    // An offset just past the delimiter, used in the error records of this step.
    const std::size_t position = static_cast<std::size_t>(peek - buffer);
    if (expect == kNameDelimiters) {
      if (token) {
        if (token[0] == '\0') return fail(position, "empty token");
        if (!json_is(cursor, JSONLIB_OBJECT)) return fail(position, "object expected");
        parent = cursor;
        cursor = json_object_get(parent, token);
        if (!cursor) {
          // A missing member can be made only when "." follows, because the next step then needs
          // an object. Before "[" an array would be needed, and those are not created.
          if (delimiter != '.') return fail(position, "new array is not allowed");
          cursor = json_object();
          // The parent takes over the new object, so `cursor` stays usable as a borrowed pointer.
          // Objects made here remain in the document even if a later step fails.
          if (!cursor || json_object_set_new(parent, token, cursor)) return -1;
        }
        ended_on_index = false;
      }
      expect = delimiter == '[' ? kIndexEnd : kNameDelimiters;
      token = peek;
    } else {
      if (!json_is(cursor, JSONLIB_ARRAY)) return fail(position, "array expected");
      std::size_t index = 0;
      if (!parse_index(token, &index)) return fail(position, "invalid array index");
      json_value* element = json_array_get(cursor, index);
      if (!element) return fail(position, "array index out of bound");
      // The array and the index are both kept, since a path ending in "]" replaces the element
      // through its array.
      parent = cursor;
      cursor = element;
      last_index = index;
      ended_on_index = true;
      token = nullptr;
      expect = kNameDelimiters;
    }
  }
  if (token) {
    if (!json_is(cursor, JSONLIB_OBJECT)) return fail(path_length, "object expected");
    // For "$.a.b" without an "a", the loop has made "a" and left "b" as the token. json_object_set
    // adds its own reference and `owned` drops the original one on return.
    return json_object_set(cursor, token, owned.get());
  }
  if (ended_on_index) return json_array_set(parent, last_index, owned.get());
  // "$" alone gets here: the root has no parent in which it could be replaced.
  return fail(path_length, "invalid path");
}

}  // namespace jsonlib
