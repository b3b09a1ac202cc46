// One document of the JSON library, owned, with the two things the JSON functions do with
// it: a path query and the encoding of one key-value member. Host types stay out: answers
// are plain values the external functions hand to the host.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "json/error_record.h"
#include "json/json_value.h"

// Codes: 1 the text does not parse (record filled), 2 the path finds nothing, 3 a value of
// a type that cannot be encoded, -1 the library refused to store the member.
class VLJSON_Exception : public std::runtime_error {
 public:
  explicit VLJSON_Exception(int32_t code);
  VLJSON_Exception(int32_t code, const jsonlib::json_error_record& record);
  ~VLJSON_Exception() override;
  virtual int32_t code() const noexcept;
  // For code 1 the four lines "Error: ", "Line: ", "Column: ", "Position: "; else empty.
  virtual std::string description() const;

 private:
  int32_t code_;
  jsonlib::json_error_record record_;
};

// What a path query found: a text, a number, or nothing (a JSON null).
struct JsonQueryAnswer {
  enum class Kind { kText, kNumber, kNone } kind = Kind::kNone;
  std::string text;
  double number = 0;
};

// The member value of an encoding, as the host's value gave it.
struct JsonMemberValue {
  enum class Kind { kNull, kNumber, kText, kBoolean } kind = Kind::kNull;
  std::string text;     // a number's number string, or the text
  double number = 0;    // a number's value
  bool boolean = false;
};

class VLJSON {
 public:
  VLJSON() = default;
  // Parses with flags 0; VLJSON_Exception 1 with the error record when it does not parse.
  explicit VLJSON(const std::string& text);

  // The value at the path: strings as text, numbers as their literal text, true and false
  // as 1 and 0, null as nothing, objects and arrays as one-line JSON. Code 2 when nothing
  // is there.
  JsonQueryAnswer json_path_query(const std::string& path) const;

  // {"key":value} in compact form. A number text is written bare only when it is one valid
  // JSON number, else as a string; "-." is read as "-0.".
  static std::string encode(const std::string& key, const JsonMemberValue& value);
  // The key as a quoted JSON string.
  static std::string quoted_key(const std::string& key);

 private:
  std::unique_ptr<jsonlib::json_value, jsonlib::json_releaser> root_;
};
