// The number of elements of the array at a path, read with Poco's JSON parser and query
// (Poco's own path syntax: "a.b[1]", empty for the root).
#pragma once

#include <string>

#include "fmx/types.h"

struct PocoArraySize {
  double count = 0;
  fmx::errcode code = 0;  // the library exception's own code: 0 for bad JSON or no array
};

PocoArraySize poco_json_array_size(const std::string& json, const std::string& path);
