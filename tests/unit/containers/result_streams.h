// Reading the streams of a container result in tests, and making gzip streams for inputs.
#pragma once

#include <string>
#include <vector>

#include "core/zlib_stream.h"
#include "support/plugin_call.h"

inline std::vector<std::string> types_of(const vltest::Result& r) {
  std::vector<std::string> types;
  for (const auto& s : r.streams) types.push_back(s.type);
  return types;
}

// The bytes of the result's stream of that type; "<none>" when it has none.
inline std::string stream_of(const vltest::Result& r, const std::string& type) {
  for (const auto& s : r.streams) {
    if (s.type == type) return s.bytes;
  }
  return "<none>";
}

inline std::vector<char> bytes_of(const std::string& s) { return {s.begin(), s.end()}; }
inline std::string string_of(const std::vector<char>& v) { return {v.begin(), v.end()}; }
inline std::string gzip_of(const std::string& s) {
  return string_of(CompressContainerStream(bytes_of(s)));
}
