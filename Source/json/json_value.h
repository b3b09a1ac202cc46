// The JSON library's value model: eight kinds of reference-counted values, objects over
// the hash table, growable arrays, strings that may hold NUL bytes, and numbers that keep
// the literal text they were written with (the serialiser writes that text, never the
// formatted value). Free functions, values by pointer, 0/-1 and null for failure, no
// exceptions. A namespace keeps the names apart from other C JSON libraries in one program.
#pragma once

#include <cstddef>
#include <cstdint>

#include "json/hashtable.h"

namespace jsonlib {

enum json_kind : int32_t {
  JSONLIB_OBJECT = 0,
  JSONLIB_ARRAY = 1,
  JSONLIB_STRING = 2,
  JSONLIB_INTEGER = 3,
  JSONLIB_REAL = 4,
  JSONLIB_TRUE = 5,
  JSONLIB_FALSE = 6,
  JSONLIB_NULL = 7,
};

// Longest literal number text a value holds.
constexpr std::size_t kNumberTextMax = 400;
// The count of the static true, false and null: never counted, never freed.
constexpr std::size_t kStaticCount = static_cast<std::size_t>(-1);

struct json_value {
  json_kind kind;
  // A number's literal text length, in what would otherwise be padding, so that a small
  // number takes 32 bytes.
  uint32_t text_length;
  std::size_t refcount;
};

struct json_object_t {
  json_value head;
  hashtable table;
  std::size_t serial;
  int visited;
};

constexpr std::size_t kFirstArrayCapacity = 8;
struct json_array_t {
  json_value head;
  std::size_t capacity;
  std::size_t count;
  json_value** table;  // first_table until the array grows
  int visited;
  json_value* first_table[kFirstArrayCapacity];
};

// A string's bytes follow the value in the same allocation unless a buffer was handed
// over or set later.
struct json_string_t {
  json_value head;
  char* value;
  std::size_t length;
};
inline char* json_string_inline_text(json_string_t* s) { return reinterpret_cast<char*>(s + 1); }

// Integer and real: the value, and the literal text inline when it is short, else in a
// buffer of its own length.
constexpr std::size_t kInlineTextSize = 8;
struct json_number_t {
  json_value head;
  union {
    int64_t integer;
    double real;
  };
  union {
    char inline_text[kInlineTextSize];
    char* heap_text;
  };
};

inline json_kind json_kind_of(const json_value* v) { return v->kind; }
inline bool json_is(const json_value* v, json_kind kind) { return v && v->kind == kind; }

void json_delete(json_value* value);
inline json_value* json_retain(json_value* v) {
  if (v && v->refcount != kStaticCount) ++v->refcount;
  return v;
}
inline void json_release(json_value* v) {
  if (v && v->refcount != kStaticCount && --v->refcount == 0) json_delete(v);
}

// Constructors: a new value with count 1, or null.
json_value* json_object();
json_value* json_array();
json_value* json_string(const char* text);
json_value* json_stringn(const char* text, std::size_t length);
json_value* json_string_nocheck(const char* text);
json_value* json_stringn_nocheck(const char* text, std::size_t length);
// Takes over a buffer allocated with jsonp_malloc (freed on failure).
json_value* jsonp_stringn_nocheck_own(char* buffer, std::size_t length);
json_value* json_integer_with_string(int64_t value, const char* text);
json_value* json_real_with_string(const char* text, double value);
json_value* json_integer(int64_t value);
json_value* json_real(double value);
json_value* json_true();
json_value* json_false();
json_value* json_null();

// Objects. Values passed to the _new forms are taken over, also on failure.
std::size_t json_object_size(const json_value* object);
json_value* json_object_get(const json_value* object, const char* key);
int json_object_set_new_nocheck(json_value* object, const char* key, json_value* value);
int json_object_set_new(json_value* object, const char* key, json_value* value);
int json_object_set(json_value* object, const char* key, json_value* value);
int json_object_set_nocheck(json_value* object, const char* key, json_value* value);
int json_object_del(json_value* object, const char* key);
int json_object_clear(json_value* object);
int json_object_update(json_value* object, json_value* other);
int json_object_update_existing(json_value* object, json_value* other);
int json_object_update_missing(json_value* object, json_value* other);
void* json_object_iter(json_value* object);
void* json_object_iter_at(json_value* object, const char* key);
void* json_object_iter_next(json_value* object, void* iter);
const char* json_object_iter_key(void* iter);
json_value* json_object_iter_value(void* iter);
void* json_object_key_to_iter(const char* key);
int json_object_iter_set_new(json_value* object, void* iter, json_value* value);

// Arrays.
std::size_t json_array_size(const json_value* array);
json_value* json_array_get(const json_value* array, std::size_t index);
int json_array_set_new(json_value* array, std::size_t index, json_value* value);
int json_array_set(json_value* array, std::size_t index, json_value* value);
int json_array_append_new(json_value* array, json_value* value);
int json_array_append(json_value* array, json_value* value);
int json_array_insert_new(json_value* array, std::size_t index, json_value* value);
int json_array_remove(json_value* array, std::size_t index);
int json_array_clear(json_value* array);
int json_array_extend(json_value* array, json_value* other);

// Strings.
const char* json_string_value(const json_value* string);
std::size_t json_string_length(const json_value* string);
int json_string_set(json_value* string, const char* text);
int json_string_setn(json_value* string, const char* text, std::size_t length);
int json_string_set_nocheck(json_value* string, const char* text);
int json_string_setn_nocheck(json_value* string, const char* text, std::size_t length);

// Numbers.
int64_t json_integer_value(const json_value* integer);
double json_real_value(const json_value* real);
int json_integer_set(json_value* integer, int64_t value);
int json_real_set(json_value* real, double value);
double json_number_value(const json_value* number);
const char* json_number_value_as_string(const json_value* number);

// Equality ends on values that contain themselves; json_deep_copy of such a value is null.
int json_equal(const json_value* a, const json_value* b);
json_value* json_copy(json_value* value);
json_value* json_deep_copy(const json_value* value);

// Owns one reference to a value (std::unique_ptr with this deleter).
struct json_releaser {
  void operator()(json_value* v) const { json_release(v); }
};

}  // namespace jsonlib
