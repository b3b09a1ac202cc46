/*
 * External functions that connect calls to the thread's scratch storage. Array calls first turn a
 * parameter into a position and fetch the shared list, then read or change it in place. Variable
 * and stack calls share one function each and choose the operation by function_id; an empty name
 * ends them with no result set.
 */
#include "text/storage_functions.h"

#include <string>

#include "core/external_call.h"
#include "core/parameters.h"
#include "core/results.h"
#include "text/scratch_storage.h"

namespace {

// The 0-based value position read from parameter i, when it is inside the list. Positions
// stay signed 64-bit throughout, so 0, negative and huge numbers never wrap into range.
bool value_position(const fmx::DataVect& parameters, uint32_t i, const VLStringList& list,
                    std::size_t& position) {
  // For a list of three values, 0 to 2 pass; -1 and 3 are refused and leave position untouched.
  const int64_t index = ParameterAsIndex(parameters, i);
  if (index < 0 || static_cast<uint64_t>(index) >= list.size()) return false;
  position = static_cast<std::size_t>(index);
  return true;
}

}  // namespace

VL_EXTERNAL_FUNCTION(VL_ArraySetFromValueList) {
  return run_external([&] {
    const bool keep_empty = ParameterAsBoolean(parameters, 1, false);
    auto list = ParameterAsStringValueList(parameters, 0, false, keep_empty);
    // The result is the array count after appending: the first array answers 1 though it is stored
    // at position 0.
    SetResult(static_cast<double>(scratch::add_array(std::move(list))), result);
  });
}

VL_EXTERNAL_FUNCTION(VL_ArrayGetSize) {
  return run_external([&] {
    // For an unknown array no result is set, which differs from the 0 an empty list gives.
    if (auto array = scratch::array_at(ParameterAsIndex(parameters, 0)))
      SetResult(static_cast<double>(array->size()), result);
  });
}

VL_EXTERNAL_FUNCTION(VL_ArrayGetValue) {
  return run_external([&] {
    const auto array = scratch::array_at(ParameterAsIndex(parameters, 0));
    std::size_t position = 0;
    // An unknown array and a position outside the list both give empty text. The array is tested
    // first, since value_position needs a list to dereference.
    if (array && value_position(parameters, 1, *array, position)) {
      SetResult(array->values[position], result);
    } else {
      SetResult(std::string(), result);
    }
  });
}

VL_EXTERNAL_FUNCTION(VL_ArrayDelete) {
  return run_external([&] { scratch::delete_array(ParameterAsIndex(parameters, 0)); });
}

VL_EXTERNAL_FUNCTION(VL_ArrayFind) {
  return run_external([&] {
    if (auto array = scratch::array_at(ParameterAsIndex(parameters, 0)))
      SetResult(array->find(ParameterAsUTF8String(parameters, 1)), result);
  });
}

VL_EXTERNAL_FUNCTION(VL_ArrayChangeValue) {
  return run_external([&] {
    const auto array = scratch::array_at(ParameterAsIndex(parameters, 0));
    // An unknown array ends the call with no result; a known array with a bad position answers 0
    // instead.
    if (!array) return;
    std::size_t position = 0;
    const bool in_range = value_position(parameters, 1, *array, position);
    std::string value = ParameterAsUTF8String(parameters, 2);
    // The list is the stored one, not a copy, so later calls on this thread see the new value.
    if (in_range) array->values[position] = std::move(value);
    SetResult(in_range ? 1.0 : 0.0, result);
  });
}

VL_EXTERNAL_FUNCTION(VL_Variable) {
  return run_external([&] {
    const std::string name = ParameterAsUTF8String(parameters, 0);
    if (name.empty()) return;
    if (function_id == 470) {
      const std::string value = ParameterAsUTF8String(parameters, 1);
      // Setting an empty value removes the variable and sets no result; otherwise the stored value
      // is echoed.
      if (scratch::set_variable(name, value)) SetResult(value, result);
    } else {
      SetResult(scratch::variable(name), result);
    }
  });
}

VL_EXTERNAL_FUNCTION(VL_Stack) {
  return run_external([&] {
    const std::string name = ParameterAsUTF8String(parameters, 0);
    if (name.empty()) return;
    switch (function_id) {
      case 472: {
        const std::string value = ParameterAsUTF8String(parameters, 1);
        scratch::push(name, value);
        SetResult(value, result);
        break;
      }
      case 473:
        // A missing or empty stack sets no result, while a popped empty value is set as empty
        // text.
        if (auto top = scratch::pop(name)) SetResult(*top, result);
        break;
      case 474:
        SetResult(static_cast<double>(scratch::stack_size(name)), result);
        break;
      // Function 475, and any other id that reaches this switch, deletes the whole stack.
      default:
        scratch::delete_stack(name);
        break;
    }
  });
}
