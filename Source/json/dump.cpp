/*
 * Turns a value tree into JSON text by recursion and passes the text piece by piece to a callback.
 * The entry points differ in where the pieces go: a growing buffer, a file or the caller's
 * function. They meet in json_dump_callback, which checks the top value before do_dump chooses by
 * kind and is called again by the array and object writers. A non-zero answer from the callback
 * stops the walk and comes back as a failure; pieces already passed on are not taken back.
 */
#include "json/dump.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "json/memory.h"
#include "json/strbuffer.h"
#include "json/utf8.h"

namespace jsonlib {

namespace {

constexpr char kSpaces[] = "                                ";

// Starts a new line at the given depth, or without an indent writes the single space between
// items. Indent 2 at depth 3 gives a line break and six spaces. With no indent an array reads [1,
// 2], or [1,2] when compact.
int dump_indent(std::size_t flags, int depth, bool space, json_dump_callback_t dump, void* data) {
  const std::size_t indent = flags & JSONLIB_MAX_INDENT;
  if (indent > 0) {
    std::size_t n = indent * static_cast<std::size_t>(depth);
    if (dump("\n", 1, data)) return -1;
    while (n > 0) {
      // The terminating zero of kSpaces is not counted; deeper indents take several pieces.
      const std::size_t piece = std::min(n, sizeof kSpaces - 1);
      if (dump(kSpaces, piece, data)) return -1;
      n -= piece;
    }
  } else if (space && !(flags & JSONLIB_COMPACT)) {
    return dump(" ", 1, data);
  }
  return 0;
}

bool needs_escape(int32_t codepoint, std::size_t flags) {
  return codepoint == '\\' || codepoint == '"' || codepoint < 0x20 ||
         (codepoint == '/' && (flags & JSONLIB_ESCAPE_SLASH)) ||
         (codepoint > 0x7F && (flags & JSONLIB_ENSURE_ASCII));
}

int dump_escape(int32_t codepoint, json_dump_callback_t dump, void* data) {
  switch (codepoint) {
    case '\\': return dump("\\\\", 2, data);
    case '"': return dump("\\\"", 2, data);
    case '\b': return dump("\\b", 2, data);
    case '\f': return dump("\\f", 2, data);
    case '\n': return dump("\\n", 2, data);
    case '\r': return dump("\\r", 2, data);
    case '\t': return dump("\\t", 2, data);
    case '/': return dump("\\/", 2, data);
    default: break;
  }
  char escaped[16];
  if (codepoint < 0x10000) {
    std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned>(codepoint));
    return dump(escaped, 6, data);
  }
  const int32_t v = codepoint - 0x10000;  // a surrogate pair
  std::snprintf(escaped, sizeof escaped, "\\u%04X\\u%04X",
                static_cast<unsigned>(0xD800 | ((v & 0xFFC00) >> 10)),
                static_cast<unsigned>(0xDC00 | (v & 0x3FF)));
  return dump(escaped, 12, data);
}

// The bytes as JSON string content, quoted unless they are a number's text. Characters
// that need no escape are written in runs.
int dump_string(const char* text, std::size_t length, bool quoted, std::size_t flags,
                json_dump_callback_t dump, void* data) {
  if (quoted && dump("\"", 1, data)) return -1;
  const char* const last = text + length;
  const char* run = text;
  const char* p = text;
  while (p < last) {
    int32_t codepoint = static_cast<unsigned char>(*p);
    const char* next = p + 1;
    if (codepoint >= 0x80) {
      next = utf8_iterate(p, static_cast<std::size_t>(last - p), &codepoint);
      // Bytes that utf8_iterate does not accept fail the whole dump.
      if (!next) return -1;
    }
    if (needs_escape(codepoint, flags)) {
      // Flushes what precedes the escape: a"b is written as the run a, the escape, then the run b.
      // An empty run must be skipped, since fwrite of no bytes answers 0 and write_to_file takes
      // that for a failure.
      if (p != run && dump(run, static_cast<std::size_t>(p - run), data)) return -1;
      if (dump_escape(codepoint, dump, data)) return -1;
      run = next;
    }
    p = next;
  }
  if (p != run && dump(run, static_cast<std::size_t>(p - run), data)) return -1;
  return quoted ? dump("\"", 1, data) : 0;
}

// What sorting needs of a member. The key is borrowed from the object, which must not change until
// the members are written.
struct MemberRef {
  std::size_t serial;
  const char* key;
};

// Only for objects and arrays: anything that is not an object is treated as an array.
int* visited_flag(const json_value* v) {
  if (v->kind == JSONLIB_OBJECT)
    return &reinterpret_cast<json_object_t*>(const_cast<json_value*>(v))->visited;
  return &reinterpret_cast<json_array_t*>(const_cast<json_value*>(v))->visited;
}

int dump_array(const json_value* array, std::size_t flags, int depth, json_dump_callback_t dump,
               void* data) {
  if (dump("[", 1, data)) return -1;
  const std::size_t n = json_array_size(array);
  if (n == 0) return dump("]", 1, data);
  if (dump_indent(flags, depth + 1, false, dump, data)) return -1;
  for (std::size_t i = 0; i < n; ++i) {
    if (do_dump(json_array_get(array, i), flags, depth + 1, dump, data)) return -1;
    if (i + 1 < n) {
      if (dump(",", 1, data) || dump_indent(flags, depth + 1, true, dump, data)) return -1;
    } else if (dump_indent(flags, depth, false, dump, data)) {
      return -1;
    }
  }
  return dump("]", 1, data);
}

int dump_member(const char* key, std::size_t key_length, const json_value* value,
                std::size_t flags, int depth, json_dump_callback_t dump, void* data) {
  const bool compact = flags & JSONLIB_COMPACT;
  if (dump_string(key, key_length, true, flags, dump, data)) return -1;
  if (dump(": ", compact ? 1 : 2, data)) return -1;
  return do_dump(value, flags, depth + 1, dump, data);
}

int dump_object(const json_value* object, std::size_t flags, int depth, json_dump_callback_t dump,
                void* data) {
  if (dump("{", 1, data)) return -1;
  auto* o = const_cast<json_value*>(object);
  const std::size_t n = json_object_size(o);
  if (n == 0) return dump("}", 1, data);
  if (dump_indent(flags, depth + 1, false, dump, data)) return -1;
  // Runs after each member: a comma and the next line's indent, or after the last one the
  // shallower indent for the closing brace.
  const auto between = [&](bool last) {
    if (!last) return dump(",", 1, data) || dump_indent(flags, depth + 1, true, dump, data) ? -1 : 0;
    return dump_indent(flags, depth, false, dump, data);
  };
  if (flags & (JSONLIB_SORT_KEYS | JSONLIB_PRESERVE_ORDER)) {
    auto* members = static_cast<MemberRef*>(jsonp_malloc(n * sizeof(MemberRef)));
    if (!members) return -1;
    std::size_t i = 0;
    for (void* it = json_object_iter(o); it; it = json_object_iter_next(o, it))
      members[i++] = {hashtable_iter_serial(it), json_object_iter_key(it)};
    // Sorted keys win when both flags are set. strcmp compares bytes, so "B" comes before "a".
    if (flags & JSONLIB_SORT_KEYS) {
      std::sort(members, members + n,
                [](const MemberRef& a, const MemberRef& b) { return std::strcmp(a.key, b.key) < 0; });
    } else {
      std::sort(members, members + n,
                [](const MemberRef& a, const MemberRef& b) { return a.serial < b.serial; });
    }
    int result = 0;
    // A failure ends the loop instead of returning, so that members is still freed.
    for (i = 0; i < n && result == 0; ++i) {
      result = dump_member(members[i].key, std::strlen(members[i].key),
                           json_object_get(o, members[i].key), flags, depth, dump, data);
      if (result == 0) result = between(i + 1 == n);
    }
    jsonp_free(members);
    if (result) return -1;
  } else {
    // The pair list in order, read directly.
    const hashtable& table = reinterpret_cast<const json_object_t*>(object)->table;
    std::size_t i = 0;
    // The list is circular and the table's own node marks its end. The cast to a pair works only
    // while the list node is the pair's first member.
    for (const hashtable_list* l = table.list.next; l != &table.list; l = l->next, ++i) {
      const auto* pair = reinterpret_cast<const hashtable_pair*>(l);
      if (dump_member(pair->key, pair->key_length, pair->value, flags, depth, dump, data)) return -1;
      if (between(i + 1 == n)) return -1;
    }
  }
  return dump("}", 1, data);
}

int append_to_buffer(const char* bytes, std::size_t size, void* data) {
  auto* buffer = static_cast<strbuffer*>(data);
  // Strictly less leaves a byte for the zero: with size 16 and length 10, five bytes fit here and
  // six go to strbuffer_append_bytes.
  if (size < buffer->size - buffer->length) {  // the common case, without the general path
    std::memcpy(buffer->value + buffer->length, bytes, size);
    buffer->length += size;
    buffer->value[buffer->length] = '\0';
    return 0;
  }
  return strbuffer_append_bytes(buffer, bytes, size);
}

int write_to_file(const char* bytes, std::size_t size, void* data) {
  // The bytes are one item to fwrite, so a partial write counts as 0 items and fails.
  return std::fwrite(bytes, size, 1, static_cast<std::FILE*>(data)) == 1 ? 0 : -1;
}

}  // namespace

int do_dump(const json_value* value, std::size_t flags, int depth, json_dump_callback_t dump,
            void* data) {
  if (!value) return -1;
  switch (value->kind) {
    case JSONLIB_OBJECT:
    case JSONLIB_ARRAY: {
      // The flag is set only while the value is on the current path, so the same array may occur
      // twice side by side. It is written although value is const, so two threads must not dump
      // one container at once.
      int* visited = visited_flag(value);
      if (*visited) return -1;  // a value that contains itself
      *visited = 1;
      const int result = value->kind == JSONLIB_OBJECT ? dump_object(value, flags, depth, dump, data)
                                                       : dump_array(value, flags, depth, dump, data);
      *visited = 0;
      return result;
    }
    case JSONLIB_STRING:
      return dump_string(json_string_value(value), json_string_length(value), true, flags, dump, data);
    case JSONLIB_INTEGER:
    case JSONLIB_REAL: {
      const char* text = json_number_value_as_string(value);
      return dump_string(text, value->text_length, false, flags, dump, data);
    }
    case JSONLIB_TRUE:
      return dump("true", 4, data);
    case JSONLIB_FALSE:
      return dump("false", 5, data);
    case JSONLIB_NULL:
      return dump("null", 4, data);
  }
  return -1;
}

int json_dump_callback(const json_value* value, json_dump_callback_t callback, void* data,
                       std::size_t flags) {
  if (!value || !callback) return -1;
  // Without JSONLIB_ENCODE_ANY only an object or an array is accepted at the top; nested values
  // are not affected.
  if (!(flags & JSONLIB_ENCODE_ANY) && value->kind != JSONLIB_OBJECT && value->kind != JSONLIB_ARRAY)
    return -1;
  return do_dump(value, flags, 0, callback, data);
}

char* json_dumps(const json_value* value, std::size_t flags) {
  strbuffer buffer;
  if (strbuffer_init(&buffer)) return nullptr;
  if (json_dump_callback(value, append_to_buffer, &buffer, flags)) {
    strbuffer_close(&buffer);
    return nullptr;
  }
  // Success hands the buffer's text to the caller, so only the failure path closes the buffer.
  return strbuffer_steal_value(&buffer);
}

int json_dumpf(const json_value* value, std::FILE* output, std::size_t flags) {
  if (!output) return -1;
  return json_dump_callback(value, write_to_file, output, flags);
}

int json_dump_file(const json_value* value, const char* path, std::size_t flags) {
  if (!path) return -1;
  std::FILE* output = std::fopen(path, "w");
  if (!output) return -1;
  const int result = json_dumpf(value, output, flags);
  // fclose writes out what stdio still buffers, so its failure fails the call too; it runs after a
  // failed dump as well.
  return std::fclose(output) == 0 ? result : -1;
}

}  // namespace jsonlib
