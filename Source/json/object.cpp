// Objects: members in the hash table, serials for insertion order.
#include <cstring>

#include "json/json_value.h"
#include "json/utf8.h"

namespace jsonlib {

namespace {

// Gives null unless the kind matches, so each caller makes one null test before it touches the
// table. The const is cast away so that readers and writers can share this one checked cast.
json_object_t* as_object(const json_value* v) {
  return json_is(v, JSONLIB_OBJECT) ? reinterpret_cast<json_object_t*>(const_cast<json_value*>(v))
                                    : nullptr;
}

// Copies the members of `other` chosen by `take` (present in `object` or not).
template <class Take>
int update_where(json_value* object, json_value* other, Take take) {
  // Both arguments must be objects. The copy is shallow: the two objects end up sharing the member
  // values, each holding its own reference.
  auto* o = as_object(object);
  auto* from = as_object(other);
  if (!o || !from) return -1;
  for (void* it = hashtable_iter(&from->table); it; it = hashtable_iter_next(&from->table, it)) {
    const char* key = hashtable_iter_key(it);
    // Presence is looked up in the target just before each member is copied, so `take` sees the
    // target as it stands at that moment.
    if (!take(hashtable_get(&o->table, key) != nullptr)) continue;
    // The keys come from an existing object, so they are not checked again. A failure stops the
    // loop and leaves the members copied so far in place.
    if (json_object_set_nocheck(object, key, hashtable_iter_value(it))) return -1;
  }
  return 0;
}

}  // namespace

std::size_t json_object_size(const json_value* object) {
  const auto* o = as_object(object);
  return o ? o->table.size : 0;
}

json_value* json_object_get(const json_value* object, const char* key) {
  const auto* o = as_object(object);
  if (!o || !key) return nullptr;
  return hashtable_get(&o->table, key);
}

int json_object_set_new_nocheck(json_value* object, const char* key, json_value* value) {
  // There is no reference to give back yet, so this case returns before the release path.
  if (!value) return -1;
  auto* o = as_object(object);
  // The value was handed over, so refusing it means releasing it. Storing an object directly in
  // itself is refused because it would hold a reference to itself; longer loops through other
  // values are not looked for here.
  if (!key || !o || object == value) {
    json_release(value);
    return -1;
  }
  // The counter moves on for each call that gets here, even if the table fails to store, so
  // serials rise in call order but may have gaps.
  return hashtable_set(&o->table, key, o->serial++, value);
}

int json_object_set_new(json_value* object, const char* key, json_value* value) {
  // The null test must come first, since strlen needs a real string. A key that is not well-formed
  // UTF-8 is refused before the table is touched.
  if (!key || !utf8_check_string(key, std::strlen(key))) {
    json_release(value);
    return -1;
  }
  return json_object_set_new_nocheck(object, key, value);
}

int json_object_set(json_value* object, const char* key, json_value* value) {
  // The reference added here is the one json_object_set_new consumes, on success or failure, so
  // the caller's own reference is left untouched.
  return json_object_set_new(object, key, json_retain(value));
}

int json_object_set_nocheck(json_value* object, const char* key, json_value* value) {
  return json_object_set_new_nocheck(object, key, json_retain(value));
}

int json_object_del(json_value* object, const char* key) {
  auto* o = as_object(object);
  if (!o || !key) return -1;
  return hashtable_del(&o->table, key);
}

int json_object_clear(json_value* object) {
  auto* o = as_object(object);
  if (!o) return -1;
  hashtable_clear(&o->table);
  // With no members left there is no order to preserve, so numbering can restart at 0.
  o->serial = 0;
  return 0;
}

int json_object_update(json_value* object, json_value* other) {
  return update_where(object, other, [](bool) { return true; });
}

int json_object_update_existing(json_value* object, json_value* other) {
  return update_where(object, other, [](bool present) { return present; });
}

int json_object_update_missing(json_value* object, json_value* other) {
  return update_where(object, other, [](bool present) { return !present; });
}

void* json_object_iter(json_value* object) {
  auto* o = as_object(object);
  return o ? hashtable_iter(&o->table) : nullptr;
}

void* json_object_iter_at(json_value* object, const char* key) {
  auto* o = as_object(object);
  if (!o || !key) return nullptr;
  return hashtable_iter_at(&o->table, key);
}

void* json_object_iter_next(json_value* object, void* iter) {
  auto* o = as_object(object);
  if (!o || !iter) return nullptr;
  return hashtable_iter_next(&o->table, iter);
}

const char* json_object_iter_key(void* iter) { return iter ? hashtable_iter_key(iter) : nullptr; }

json_value* json_object_iter_value(void* iter) { return iter ? hashtable_iter_value(iter) : nullptr; }

void* json_object_key_to_iter(const char* key) {
  if (!key) return nullptr;
  // Steps back from the key bytes to the start of the pair that holds them. This works only for a
  // key stored inside a hashtable_pair; an equal string kept elsewhere would give a pointer into
  // unrelated memory.
  return reinterpret_cast<char*>(const_cast<char*>(key)) - offsetof(hashtable_pair, key);
}

int json_object_iter_set_new(json_value* object, void* iter, json_value* value) {
  // Replaces a value without a key lookup. The object serves only for the checks, so the iterator
  // must belong to it; a refused value is released because ownership has passed.
  if (!as_object(object) || !iter || !value || object == value) {
    json_release(value);
    return -1;
  }
  hashtable_iter_set(iter, value);
  return 0;
}

}  // namespace jsonlib
