// Operations on host values, shared by the FM_Data_* functions, the evaluator and the SQL.
#pragma once

#include <string>

#include "objects.h"

namespace vlhost::rt {

enum NativeType : int32_t {
  kInvalid = 0, kText = 1, kNumber = 2, kDate = 3, kTime = 4, kTimeStamp = 5, kBinary = 6,
  kBoolean = 7
};

bool is_native_type(int32_t type);
void set_text(DataObj& d, std::u16string text, int32_t type = kText);
void set_number(DataObj& d, Number n, int32_t type = kNumber);
void set_binary(DataObj& d, BinaryObj b);
void clear(DataObj& d, int32_t type);
// A new text or number value.
DataObj text_value(std::u16string text);
DataObj number_value(Number n);
// The value's text: its text, its number printed, or a container's file name.
const std::u16string& text_of(const DataObj& d);
// The value's number: its number, or its text read as a number.
const Number& number_of(const DataObj& d);
bool boolean_of(const DataObj& d);
bool is_empty(const DataObj& d);

}  // namespace vlhost::rt
