// Paths into a JSON document: "$" is the root, ".name" a member, "[index]" an element
// (the index as strtol reads it in base 0, over the whole text between the brackets).
#pragma once

#include <cstddef>

#include "json/error_record.h"
#include "json/json_value.h"

namespace jsonlib {

// The value at the path (borrowed), or null for any failure.
json_value* json_path_get(const json_value* root, const char* path);
// Stores the value (taken over, also on failure) at the path, making missing objects on the
// way; flags must be 0. 0, or -1 with the record filled (source "<path>").
int json_path_set_new(json_value* root, const char* path, json_value* value, std::size_t flags,
                      json_error_record* error);

}  // namespace jsonlib
