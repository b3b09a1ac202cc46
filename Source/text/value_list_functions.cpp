/*
 * Each function builds a list from its parameters, lets the list class do the work, and stores the
 * answer. The lists come in two ways: unique and trim use ParameterAsStringValueList and keep
 * empty values, while the others go through text_list, which drops them. Optional flags fall back
 * to the defaults given where they are read.
 */
#include "text/value_list_functions.h"

#include <string>

#include "core/external_call.h"
#include "core/parameters.h"
#include "core/results.h"
#include "core/value_list.h"

namespace {

// The lists of 351-354: split at carriage returns, empty values dropped.
VLStringList text_list(const fmx::DataVect& parameters, uint32_t i, bool case_sensitive) {
  return VLStringList(ParameterAsUTF8String(parameters, i), "\r", case_sensitive, false);
}

}  // namespace

VL_EXTERNAL_FUNCTION(VL_ValuesUnique) {
  return run_external([&] {
    const bool case_sensitive = ParameterAsBoolean(parameters, 1, true);
    // Empty values are kept here, so they take part in the comparison, unlike in the functions
    // built on text_list.
    SetResult(ParameterAsStringValueList(parameters, 0, case_sensitive, true)->unique(), result);
  });
}

VL_EXTERNAL_FUNCTION(VL_ValuesFilterOut) {
  return run_external([&] {
    const bool case_sensitive = ParameterAsBoolean(parameters, 2, true);
    const auto values = text_list(parameters, 0, case_sensitive);
    // Both lists are built with the same case flag, so the outcome does not depend on which list's
    // setting the comparison uses.
    SetResult(values.filter_out(text_list(parameters, 1, case_sensitive)), result);
  });
}

VL_EXTERNAL_FUNCTION(VL_ValuesContainsDuplicates) {
  return run_external([&] {
    const bool case_sensitive = ParameterAsBoolean(parameters, 1, true);
    SetResult(text_list(parameters, 0, case_sensitive).contains_duplicates() ? 1.0 : 0.0, result);
  });
}

VL_EXTERNAL_FUNCTION(VL_ValuesSort) {
  return run_external([&] {
    const bool ascending = ParameterAsBoolean(parameters, 1, true);
    const bool numeric = ParameterAsBoolean(parameters, 2, false);
    // Without flags the sort is ascending and by text. The list is case-sensitive here, with no
    // parameter to change that.
    SetResult(text_list(parameters, 0, true).sort(ascending, numeric), result);
  });
}

VL_EXTERNAL_FUNCTION(VL_ValuesTimesDuplicated) {
  return run_external([&] {
    const int64_t n = ParameterAsLong(parameters, 1, 0);
    SetResult(text_list(parameters, 0, true).times_duplicated(n), result);
  });
}

VL_EXTERNAL_FUNCTION(VL_ValuesTrim) {
  return run_external([&] {
    auto values = ParameterAsStringValueList(parameters, 0, true, true);
    // Works on the list in place, so the same list is then stored as the result.
    values->trim_values();
    SetResult(*values, result);
  });
}
