/*
 * Parses a JSON text into an owned tree that path queries read, and encodes single keys and
 * one-member objects as text. A query borrows the value it finds and copies it into a plain
 * answer, so nothing handed out points into the tree. Library calls report failure as null or
 * nonzero, which becomes a VLJSON_Exception, except that failing to create the object to encode
 * raises std::bad_alloc. The encoders are static and need no parsed document.
 */
#include "json/vljson.h"

#include <cstring>

#include "json/dump.h"
#include "json/load.h"
#include "json/memory.h"
#include "json/path.h"
#include "json/strconv.h"
#include "json/utf8.h"

using namespace jsonlib;

namespace {

// The dumped text comes from the library's allocation hooks, so it has to go back through
// jsonp_free; a plain free would not match a replaced hook.
struct TextReleaser {
  void operator()(char* p) const { jsonp_free(p); }
};
using DumpedText = std::unique_ptr<char, TextReleaser>;
using OwnedValue = std::unique_ptr<json_value, json_releaser>;

std::string dumped(const json_value* value, std::size_t flags) {
  DumpedText text(json_dumps(value, flags));
  if (!text) throw VLJSON_Exception(-1);
  return text.get();
}

// The host writes fractions without a leading zero: ".5" and "-.5" become "0.5", "-0.5".
std::string with_leading_zero(std::string number) {
  // compare() stops at the end of the text, so an empty or one-character number is simply no
  // match.
  if (number.compare(0, 2, "-.") == 0) {
    number.insert(1, 1, '0');
  } else if (!number.empty() && number[0] == '.') {
    number.insert(0, 1, '0');
  }
  return number;
}

// The record's message as valid UTF-8: its "near" text is the token's bytes as far as the
// lexer got, which may end inside a character; such a partial character is left out.
std::string whole_characters(const char* text) {
  std::string kept;
  const char* end = text + std::strlen(text);
  for (const char* at = text; at < end;) {
    // The range is never empty here, so a non-null answer moves forward. On null only one byte is
    // skipped: for E2 82 and then a quote, E2 fails as cut off, 82 fails as a lead byte, and the
    // quote is kept.
    const char* next = utf8_iterate(at, static_cast<std::size_t>(end - at), nullptr);
    if (next == nullptr) {
      ++at;
      continue;
    }
    kept.append(at, next);
    at = next;
  }
  return kept;
}

}  // namespace

VLJSON_Exception::VLJSON_Exception(int32_t code)
    : std::runtime_error("VLJSON_Exception"), code_(code), record_() {}

VLJSON_Exception::VLJSON_Exception(int32_t code, const json_error_record& record)
    : std::runtime_error("VLJSON_Exception"), code_(code), record_(record) {}

VLJSON_Exception::~VLJSON_Exception() = default;

int32_t VLJSON_Exception::code() const noexcept { return code_; }

std::string VLJSON_Exception::description() const {
  if (code_ != 1) return {};
  return "Error: " + whole_characters(record_.text) + "\nLine: " + std::to_string(record_.line) +
         "\nColumn: " + std::to_string(record_.column) +
         "\nPosition: " + std::to_string(record_.position) + "\n";
}

VLJSON::VLJSON(const std::string& text) {
  json_error_record error;
  root_.reset(json_loads(text.c_str(), 0, &error));
  if (!root_) throw VLJSON_Exception(1, error);
}

JsonQueryAnswer VLJSON::json_path_query(const std::string& path) const {
  const json_value* found = json_path_get(root_.get(), path.c_str());
  if (!found) throw VLJSON_Exception(2);
  JsonQueryAnswer answer;
  switch (found->kind) {
    case JSONLIB_STRING:
      answer.kind = JsonQueryAnswer::Kind::kText;
      // The length is passed because a JSON string may hold NUL bytes, where a C-string copy would
      // stop.
      answer.text.assign(json_string_value(found), json_string_length(found));
      break;
    case JSONLIB_INTEGER:
    case JSONLIB_REAL:
      answer.kind = JsonQueryAnswer::Kind::kText;
      answer.text = json_number_value_as_string(found);
      break;
    case JSONLIB_TRUE:
    case JSONLIB_FALSE:
      answer.kind = JsonQueryAnswer::Kind::kNumber;
      answer.number = found->kind == JSONLIB_TRUE ? 1 : 0;
      break;
    case JSONLIB_NULL:
      break;
    default:
      answer.kind = JsonQueryAnswer::Kind::kText;
      answer.text = dumped(found, 0);
  }
  return answer;
}

std::string VLJSON::quoted_key(const std::string& key) {
  OwnedValue text(json_stringn(key.data(), key.size()));
  if (!text) throw VLJSON_Exception(-1);
  return dumped(text.get(), JSONLIB_ENCODE_ANY);
}

std::string VLJSON::encode(const std::string& key, const JsonMemberValue& value) {
  OwnedValue object(json_object());
  if (!object) throw std::bad_alloc();
  json_value* member = nullptr;
  std::string bare_number;  // written in place of the null member
  switch (value.kind) {
    case JsonMemberValue::Kind::kNull:
      member = json_null();
      break;
    case JsonMemberValue::Kind::kBoolean:
      member = value.boolean ? json_true() : json_false();
      break;
    case JsonMemberValue::Kind::kText:
      member = json_stringn(value.text.data(), value.text.size());
      break;
    case JsonMemberValue::Kind::kNumber: {
      std::string number = with_leading_zero(value.text);
      const bool has_point = number.find('.') != std::string::npos;
      if (!has_point && number.empty()) number = "0";
      if (!jsonp_is_number_text(number.data(), number.size())) {
        member = json_stringn(number.data(), number.size());
      } else if (has_point) {
        member = json_null();
        bare_number = number;
      } else {
        // The integer may differ from the text, but the text is what gets written: 1e5 has no
        // point and stays 1e5.
        member = json_integer_with_string(jsonp_truncate_to_int64(value.number), number.c_str());
      }
      break;
    }
  }
  // The object takes the member over even on failure, so member needs no owner of its own.
  const int stored = json_object_set_new(object.get(), key.c_str(), member);
  if (stored != 0) throw VLJSON_Exception(stored);
  std::string text = dumped(object.get(), JSONLIB_COMPACT);
  // Key a with number .5 dumps as {"a":null}, 10 characters; the 4 characters from position 5
  // become 0.5, giving {"a":0.5}.
  if (!bare_number.empty()) text.replace(text.size() - 5, 4, bare_number);  // "null}"
  return text;
}
