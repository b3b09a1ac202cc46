// Equality and copies. Both walk containers with the visited flags the serialiser uses, so
// values that contain themselves end: equality treats a pair of containers both already on
// the walk as equal (nothing below them differs yet), and a deep copy of a cycle fails.
#include <cstring>

#include "json/json_value.h"

namespace jsonlib {

namespace {

// Casts away const because the mark lives inside the container. Even a comparison or a deep copy
// therefore writes to its input, so two threads must not walk one container at the same time.
// Scalars have no flag and give null.
int* visited_flag(const json_value* v) {
  if (json_is(v, JSONLIB_OBJECT))
    return &reinterpret_cast<json_object_t*>(const_cast<json_value*>(v))->visited;
  if (json_is(v, JSONLIB_ARRAY))
    return &reinterpret_cast<json_array_t*>(const_cast<json_value*>(v))->visited;
  return nullptr;
}

// Sets a container's visited flag for a scope, remembering whether this scope set it.
class VisitMark {
 public:
  explicit VisitMark(const json_value* v) : flag_(visited_flag(v)) {
    // A flag found already set belongs to an outer scope, so owner_ stays false and the destructor
    // leaves the flag alone.
    if (flag_ && !*flag_) {
      *flag_ = 1;
      owner_ = true;
    }
  }
  ~VisitMark() {
    if (owner_) *flag_ = 0;
  }
  VisitMark(const VisitMark&) = delete;
  VisitMark& operator=(const VisitMark&) = delete;
  bool was_visited() const { return flag_ && !owner_; }

 private:
  int* flag_;
  bool owner_ = false;
};

// Member order does not count. Equal sizes plus a match in b for each key of a are enough, as keys
// are unique; a null from the lookup makes json_equal answer 0.
bool equal_objects(const json_value* a, const json_value* b) {
  if (json_object_size(a) != json_object_size(b)) return false;
  auto* oa = const_cast<json_value*>(a);
  for (void* it = json_object_iter(oa); it; it = json_object_iter_next(oa, it)) {
    const json_value* other = json_object_get(b, json_object_iter_key(it));
    if (!json_equal(json_object_iter_value(it), other)) return false;
  }
  return true;
}

bool equal_arrays(const json_value* a, const json_value* b) {
  const std::size_t n = json_array_size(a);
  if (n != json_array_size(b)) return false;
  for (std::size_t i = 0; i < n; ++i)
    if (!json_equal(json_array_get(a, i), json_array_get(b, i))) return false;
  return true;
}

json_value* copy_object(json_value* source, bool deep) {
  json_value* result = json_object();
  if (!result) return nullptr;
  for (void* it = json_object_iter(source); it; it = json_object_iter_next(source, it)) {
    json_value* value = json_object_iter_value(it);
    // A shallow copy shares the member by taking another reference, a deep one builds a new value.
    // Either way copied holds a reference for result to take over.
    json_value* copied = deep ? json_deep_copy(value) : json_retain(value);
    if (!copied || json_object_set_new_nocheck(result, json_object_iter_key(it), copied)) {
      json_release(result);
      return nullptr;
    }
  }
  return result;
}

json_value* copy_array(json_value* source, bool deep) {
  json_value* result = json_array();
  if (!result) return nullptr;
  for (std::size_t i = 0; i < json_array_size(source); ++i) {
    json_value* value = json_array_get(source, i);
    json_value* copied = deep ? json_deep_copy(value) : json_retain(value);
    // A failure part-way drops the elements gathered so far together with result, so the caller
    // gets a whole copy or null.
    if (!copied || json_array_append_new(result, copied)) {
      json_release(result);
      return nullptr;
    }
  }
  return result;
}

json_value* copy_scalar(const json_value* value) {
  switch (value->kind) {
    case JSONLIB_STRING:
      return json_stringn_nocheck(json_string_value(value), json_string_length(value));
    case JSONLIB_INTEGER:
      return json_integer(json_integer_value(value));
    case JSONLIB_REAL:
      return json_real(json_real_value(value));
    default:
      return const_cast<json_value*>(value);  // true, false, null are static
  }
}

}  // namespace

int json_equal(const json_value* a, const json_value* b) {
  // The kinds must match, so integer 1 and real 1.0 differ. Null equals nothing, not even null.
  if (!a || !b || a->kind != b->kind) return 0;
  if (a == b) return 1;
  switch (a->kind) {
    case JSONLIB_OBJECT:
    case JSONLIB_ARRAY: {
      const VisitMark mark_a(a), mark_b(b);
      // With a = [a] and b = [[b]], the first step marks a and b, the second compares a with b's
      // inner array and marks only that array, and the third meets a and b again and answers 1.
      // Going on needs at least one fresh mark, which bounds the recursion.
      if (mark_a.was_visited() && mark_b.was_visited()) return 1;
      return (a->kind == JSONLIB_OBJECT ? equal_objects(a, b) : equal_arrays(a, b)) ? 1 : 0;
    }
    case JSONLIB_STRING:
      return json_string_length(a) == json_string_length(b) &&
             std::memcmp(json_string_value(a), json_string_value(b), json_string_length(a)) == 0;
    case JSONLIB_INTEGER:
      return json_integer_value(a) == json_integer_value(b);
    case JSONLIB_REAL:
      return json_real_value(a) == json_real_value(b);
    default:
      return 0;  // the static values are equal only to themselves
  }
}

json_value* json_copy(json_value* value) {
  if (!value) return nullptr;
  if (value->kind == JSONLIB_OBJECT) return copy_object(value, false);
  if (value->kind == JSONLIB_ARRAY) return copy_array(value, false);
  return copy_scalar(value);
}

json_value* json_deep_copy(const json_value* value) {
  if (!value) return nullptr;
  if (value->kind != JSONLIB_OBJECT && value->kind != JSONLIB_ARRAY) return copy_scalar(value);
  // The mark is cleared on return, so only an ancestor counts as visited: in [x, x] the shared
  // container x is copied twice and the copy does not fail.
  const VisitMark mark(value);
  if (mark.was_visited()) return nullptr;  // a value that contains itself
  auto* source = const_cast<json_value*>(value);
  return value->kind == JSONLIB_OBJECT ? copy_object(source, true) : copy_array(source, true);
}

}  // namespace jsonlib
