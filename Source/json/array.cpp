// Arrays: a table of element pointers that doubles (at least) when it grows.
#include <cstring>

#include "json/json_value.h"
#include "json/memory.h"

namespace jsonlib {

namespace {

// A value of another kind gives null, which the callers answer with 0, null or -1.
json_array_t* as_array(const json_value* v) {
  return json_is(v, JSONLIB_ARRAY) ? reinterpret_cast<json_array_t*>(const_cast<json_value*>(v))
                                   : nullptr;
}

// Room for n more elements; -1 (nothing changed) without memory.
int reserve(json_array_t* a, std::size_t n) {
  if (a->count + n <= a->capacity) return 0;
  // Checked by division, so that neither capacity + n nor its size in bytes can wrap around.
  if (n > static_cast<std::size_t>(-1) / sizeof(json_value*) - a->capacity) return -1;
  // Doubling keeps repeated appends cheap; a larger request gets just what it needs. From a full
  // table of 8, one more element gives 16 and twenty more give 28.
  std::size_t capacity = a->capacity * 2;
  if (capacity < a->capacity + n) capacity = a->capacity + n;
  auto* table = static_cast<json_value**>(jsonp_malloc(capacity * sizeof(json_value*)));
  if (!table) return -1;
  std::memcpy(table, a->table, a->count * sizeof(json_value*));
  // The array's first table must not go to jsonp_free; a table allocated by an earlier growth
  // must.
  if (a->table != a->first_table) jsonp_free(a->table);
  a->table = table;
  a->capacity = capacity;
  return 0;
}

}  // namespace

std::size_t json_array_size(const json_value* array) {
  const auto* a = as_array(array);
  return a ? a->count : 0;
}

json_value* json_array_get(const json_value* array, std::size_t index) {
  const auto* a = as_array(array);
  if (!a || index >= a->count) return nullptr;
  return a->table[index];
}

// Takes over the caller's reference to value even on failure, where it is released, so the caller
// must not release it again. An array is refused as its own element; longer cycles are not looked
// for.
int json_array_set_new(json_value* array, std::size_t index, json_value* value) {
  if (!value) return -1;
  auto* a = as_array(array);
  if (!a || array == value || index >= a->count) {
    json_release(value);
    return -1;
  }
  json_release(a->table[index]);
  a->table[index] = value;
  return 0;
}

// Retaining first keeps the value alive when it already sits at this index and the old element is
// released.
int json_array_set(json_value* array, std::size_t index, json_value* value) {
  return json_array_set_new(array, index, json_retain(value));
}

int json_array_append_new(json_value* array, json_value* value) {
  if (!value) return -1;
  auto* a = as_array(array);
  if (!a || array == value || reserve(a, 1)) {
    json_release(value);
    return -1;
  }
  a->table[a->count++] = value;
  return 0;
}

int json_array_append(json_value* array, json_value* value) {
  return json_array_append_new(array, json_retain(value));
}

int json_array_insert_new(json_value* array, std::size_t index, json_value* value) {
  if (!value) return -1;
  auto* a = as_array(array);
  if (!a || array == value || index > a->count || reserve(a, 1)) {
    json_release(value);
    return -1;
  }
  // With three elements and index 1, two pointers move up; an index equal to count moves none and
  // appends.
  std::memmove(a->table + index + 1, a->table + index, (a->count - index) * sizeof(json_value*));
  a->table[index] = value;
  ++a->count;
  return 0;
}

int json_array_remove(json_value* array, std::size_t index) {
  auto* a = as_array(array);
  if (!a || index >= a->count) return -1;
  json_release(a->table[index]);
  std::memmove(a->table + index, a->table + index + 1, (a->count - index - 1) * sizeof(json_value*));
  --a->count;
  return 0;
}

int json_array_clear(json_value* array) {
  auto* a = as_array(array);
  if (!a) return -1;
  for (std::size_t i = 0; i < a->count; ++i) json_release(a->table[i]);
  // The table and its capacity stay for later appends.
  a->count = 0;
  return 0;
}

int json_array_extend(json_value* array, json_value* other) {
  auto* a = as_array(array);
  auto* from = as_array(other);
  if (!a || !from) return -1;
  const std::size_t n = from->count;  // stays right when an array extends itself
  if (reserve(a, n)) return -1;
  // from->table is read after the growth, which may have replaced it when both are the same array.
  for (std::size_t i = 0; i < n; ++i) a->table[a->count + i] = json_retain(from->table[i]);
  a->count += n;
  return 0;
}

}  // namespace jsonlib
