// The host's own calculation functions that a user combines plug-in results with.
#pragma once

#include <string_view>
#include <vector>

#include "objects.h"

namespace vlhost::rt {

enum class HostFunction {
  kIf, kCase, kLet, kLength, kLeft, kRight, kMiddle, kSubstitute, kChar, kCode, kList
};

struct HostFunctionInfo {
  std::u16string_view name;  // lower case
  HostFunction id;
  int min_args;
  int max_args;  // below 0: no upper bound
};

// By lower-case name; null when the host has no such function.
const HostFunctionInfo* find_host_function(std::u16string_view lower_name);

// The functions that take their arguments evaluated (all but If, Case and Let, which the
// evaluator runs itself). Substitute takes the text, then search and replacement pairs.
DataObj call_host_function(HostFunction function, const std::vector<DataObj>& args);

}  // namespace vlhost::rt
