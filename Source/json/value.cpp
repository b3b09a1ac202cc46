// Values: making them, freeing them, strings and numbers.
#include <cmath>
#include <cstring>

#include "json/json_value.h"
#include "json/memory.h"
#include "json/number_text.h"
#include "json/strconv.h"
#include "json/utf8.h"

namespace jsonlib {

namespace {

// One shared instance per literal, so each request for true gives the same pointer and costs no
// allocation.
json_value the_true{JSONLIB_TRUE, 0, kStaticCount};
json_value the_false{JSONLIB_FALSE, 0, kStaticCount};
json_value the_null{JSONLIB_NULL, 0, kStaticCount};

// No constructor runs on this raw memory: only the header is set, and the caller must fill the
// other fields. The zero `text_length` matters, because number_set_text first frees the old text
// and would otherwise free a garbage pointer.
template <class T>
T* allocate_value(json_kind kind) {
  auto* v = static_cast<T*>(jsonp_malloc(sizeof(T)));
  if (!v) return nullptr;
  v->head.kind = kind;
  v->head.text_length = 0;
  v->head.refcount = 1;
  return v;
}

json_string_t* as_string(const json_value* v) {
  return json_is(v, JSONLIB_STRING) ? reinterpret_cast<json_string_t*>(const_cast<json_value*>(v))
                                    : nullptr;
}

// The caller names the kind, so an integer is not read as a real or the other way round.
json_number_t* as_number(const json_value* v, json_kind kind) {
  return json_is(v, kind) ? reinterpret_cast<json_number_t*>(const_cast<json_value*>(v)) : nullptr;
}

json_value* make_number(json_kind kind, int64_t integer, double real, const char* text,
                        std::size_t length) {
  // Refuses overlong text before anything is allocated.
  if (length > kNumberTextMax) return nullptr;
  auto* n = allocate_value<json_number_t>(kind);
  if (!n) return nullptr;
  if (kind == JSONLIB_INTEGER) {
    n->integer = integer;
  } else {
    n->real = real;
  }
  if (number_set_text(n, text, length)) {
    // The number owns no text yet, so its block is freed directly.
    jsonp_free(n);
    return nullptr;
  }
  return &n->head;
}

}  // namespace

int number_set_text(json_number_t* n, const char* text, std::size_t length) {
  if (length > kNumberTextMax) return -1;
  // The strict comparison leaves a byte for the NUL; text of exactly kInlineTextSize bytes goes to
  // the heap.
  if (length < kInlineTextSize) {
    // The old text must go while `text_length` still tells where it is kept. This branch allocates
    // nothing and cannot fail.
    number_free_text(n);
    std::memcpy(n->inline_text, text, length);
    n->inline_text[length] = '\0';
  } else {
    // Copies before freeing, so a failed allocation leaves the number with its old text.
    char* copy = jsonp_strndup(text, length);
    if (!copy) return -1;
    number_free_text(n);
    n->heap_text = copy;
  }
  n->head.text_length = static_cast<uint32_t>(length);
  return 0;
}

void number_free_text(json_number_t* n) {
  // Uses the same length test as number_text to tell heap text from inline text; the two must stay
  // in step. Setting the length to 0 makes a second call do nothing.
  if (n->head.text_length >= kInlineTextSize) jsonp_free(n->heap_text);
  n->head.text_length = 0;
}

void json_delete(json_value* value) {
  // Frees the value without looking at its reference count, so it is for values whose last
  // reference is gone. The pointer must not be null.
  switch (value->kind) {
    case JSONLIB_OBJECT: {
      auto* o = reinterpret_cast<json_object_t*>(value);
      hashtable_close(&o->table);
      break;
    }
    case JSONLIB_ARRAY: {
      auto* a = reinterpret_cast<json_array_t*>(value);
      // Elements are released, not deleted, so one that is also held elsewhere survives.
      for (std::size_t i = 0; i < a->count; ++i) json_release(a->table[i]);
      // A small array lives in `first_table` inside its own block, which must not be freed
      // separately.
      if (a->table != a->first_table) jsonp_free(a->table);
      break;
    }
    case JSONLIB_STRING: {
      auto* s = reinterpret_cast<json_string_t*>(value);
      // Text placed right behind the header goes with the string's own block; only separate text
      // is freed here.
      if (s->value != json_string_inline_text(s)) jsonp_free(s->value);
      break;
    }
    case JSONLIB_INTEGER:
    case JSONLIB_REAL:
      number_free_text(reinterpret_cast<json_number_t*>(value));
      break;
    default:
      return;  // the static values are never freed
  }
  jsonp_free(value);
}

json_value* json_object() {
  auto* o = allocate_value<json_object_t>(JSONLIB_OBJECT);
  if (!o) return nullptr;
  if (hashtable_init(&o->table)) {
    // The table was never set up, so json_delete, which closes it, is not used.
    jsonp_free(o);
    return nullptr;
  }
  o->serial = 0;
  o->visited = 0;
  return &o->head;
}

json_value* json_array() {
  auto* a = allocate_value<json_array_t>(JSONLIB_ARRAY);
  if (!a) return nullptr;
  a->capacity = kFirstArrayCapacity;
  a->count = 0;
  a->visited = 0;
  // Starts in the storage inside the value, so the first kFirstArrayCapacity elements need no
  // second allocation. The pointer leads into the block itself, so an array must not be moved by
  // copying its bytes.
  a->table = a->first_table;
  return &a->head;
}

json_value* jsonp_stringn_nocheck_own(char* buffer, std::size_t length) {
  // Takes over the buffer, also on failure. It must come from the library's allocation hooks,
  // because json_delete returns it through jsonp_free, and its text is not checked as UTF-8.
  if (!buffer) return nullptr;
  auto* s = allocate_value<json_string_t>(JSONLIB_STRING);
  if (!s) {
    jsonp_free(buffer);
    return nullptr;
  }
  s->value = buffer;
  s->length = length;
  return &s->head;
}

json_value* json_stringn_nocheck(const char* text, std::size_t length) {
  // Keeps the sum of header, text and NUL from wrapping around to a small allocation.
  if (!text || length > static_cast<std::size_t>(-1) - sizeof(json_string_t) - 1) return nullptr;
  auto* s = static_cast<json_string_t*>(jsonp_malloc(sizeof(json_string_t) + length + 1));
  if (!s) return nullptr;
  s->head.kind = JSONLIB_STRING;
  s->head.text_length = 0;
  s->head.refcount = 1;
  // Header and text share one block. Pointing `value` into it is also the mark by which
  // json_delete and the setters know there is nothing separate to free.
  s->value = json_string_inline_text(s);
  std::memcpy(s->value, text, length);
  s->value[length] = '\0';
  s->length = length;
  return &s->head;
}

json_value* json_string_nocheck(const char* text) {
  return text ? json_stringn_nocheck(text, std::strlen(text)) : nullptr;
}

json_value* json_stringn(const char* text, std::size_t length) {
  // The check covers the given length, so text with NUL bytes inside is accepted.
  if (!text || !utf8_check_string(text, length)) return nullptr;
  return json_stringn_nocheck(text, length);
}

json_value* json_string(const char* text) {
  return text ? json_stringn(text, std::strlen(text)) : nullptr;
}

json_value* json_integer_with_string(int64_t value, const char* text) {
  if (!text) return nullptr;
  // The text is kept as given and not compared with the value, so the caller must make the two
  // agree.
  return make_number(JSONLIB_INTEGER, value, 0, text, std::strlen(text));
}

json_value* json_real_with_string(const char* text, double value) {
  // JSON has no notation for infinity or NaN.
  if (!text || !std::isfinite(value)) return nullptr;
  return make_number(JSONLIB_REAL, 0, value, text, std::strlen(text));
}

json_value* json_integer(int64_t value) {
  // Leaves more than the 21 bytes jsonp_itostr needs.
  char text[32];
  const int length = jsonp_itostr(text, value);
  return make_number(JSONLIB_INTEGER, value, 0, text, length);
}

json_value* json_real(double value) {
  if (!std::isfinite(value)) return nullptr;
  // Sized so that any text which fits also passes the limit in make_number.
  char text[kNumberTextMax + 1];
  const int length = jsonp_dtostr(text, sizeof text, value);
  if (length < 0) return nullptr;
  return make_number(JSONLIB_REAL, 0, value, text, length);
}

json_value* json_true() { return &the_true; }
json_value* json_false() { return &the_false; }
json_value* json_null() { return &the_null; }

const char* json_string_value(const json_value* string) {
  const auto* s = as_string(string);
  return s ? s->value : nullptr;
}

std::size_t json_string_length(const json_value* string) {
  const auto* s = as_string(string);
  return s ? s->length : 0;
}

int json_string_setn_nocheck(json_value* string, const char* text, std::size_t length) {
  auto* s = as_string(string);
  if (!s || !text) return -1;
  // The copy is made before the old text is freed, so `text` may point into this very string, and
  // a failure changes nothing. From here on the text is a separate block, whatever its length.
  char* copy = jsonp_strndup(text, length);
  if (!copy) return -1;
  if (s->value != json_string_inline_text(s)) jsonp_free(s->value);
  s->value = copy;
  s->length = length;
  return 0;
}

int json_string_set_nocheck(json_value* string, const char* text) {
  return text ? json_string_setn_nocheck(string, text, std::strlen(text)) : -1;
}

int json_string_setn(json_value* string, const char* text, std::size_t length) {
  if (!text || !utf8_check_string(text, length)) return -1;
  return json_string_setn_nocheck(string, text, length);
}

int json_string_set(json_value* string, const char* text) {
  return text ? json_string_setn(string, text, std::strlen(text)) : -1;
}

int64_t json_integer_value(const json_value* integer) {
  const auto* n = as_number(integer, JSONLIB_INTEGER);
  // Another kind also gives 0, so callers who must tell it from a real zero have to check the kind
  // first.
  return n ? n->integer : 0;
}

double json_real_value(const json_value* real) {
  const auto* n = as_number(real, JSONLIB_REAL);
  return n ? n->real : 0.0;
}

int json_integer_set(json_value* integer, int64_t value) {
  auto* n = as_number(integer, JSONLIB_INTEGER);
  if (!n) return -1;
  char text[32];
  const int length = jsonp_itostr(text, value);
  // The text is replaced first because only that step can fail; value and text therefore stay in
  // agreement.
  if (number_set_text(n, text, length)) return -1;
  n->integer = value;
  return 0;
}

int json_real_set(json_value* real, double value) {
  auto* n = as_number(real, JSONLIB_REAL);
  if (!n || !std::isfinite(value)) return -1;
  char text[kNumberTextMax + 1];
  const int length = jsonp_dtostr(text, sizeof text, value);
  // Nothing is stored until the text is in place, so a failure keeps the old number whole.
  if (length < 0 || number_set_text(n, text, length)) return -1;
  n->real = value;
  return 0;
}

double json_number_value(const json_value* number) {
  // Integers beyond 2^53 may be rounded: 9007199254740993 becomes 9007199254740992. The text form
  // keeps all digits.
  if (json_is(number, JSONLIB_INTEGER)) return static_cast<double>(json_integer_value(number));
  return json_real_value(number);
}

const char* json_number_value_as_string(const json_value* number) {
  if (!json_is(number, JSONLIB_INTEGER) && !json_is(number, JSONLIB_REAL)) return nullptr;
  // The pointer leads into the number's own storage and is good only until the number is set again
  // or freed.
  return number_text(reinterpret_cast<const json_number_t*>(number));
}

}  // namespace jsonlib
