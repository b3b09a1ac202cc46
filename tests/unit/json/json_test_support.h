// Small owners and helpers shared by the JSON library tests.
#pragma once

#include <memory>
#include <string>

#include "json/dump.h"
#include "json/json_value.h"
#include "json/load.h"
#include "json/memory.h"

namespace jsontest {

using Value = std::unique_ptr<jsonlib::json_value, jsonlib::json_releaser>;

inline Value parse(const std::string& text, std::size_t flags = 0,
                   jsonlib::json_error_record* error = nullptr) {
  return Value(jsonlib::json_loadb(text.data(), text.size(), flags, error));
}

// The dump as a string; "<failed>" when the dump fails.
inline std::string dump(const jsonlib::json_value* v, std::size_t flags = 0) {
  char* text = jsonlib::json_dumps(v, flags);
  if (!text) return "<failed>";
  std::string result(text);
  jsonlib::jsonp_free(text);
  return result;
}

}  // namespace jsontest
