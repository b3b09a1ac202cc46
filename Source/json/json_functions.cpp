/*
 * Answers external function calls on JSON text: a path query, an array size, a key and value
 * encoded as a member, and the description of the last error. The three that work on JSON clear
 * the thread's error description, read their parameters as UTF-8, do the work and set the result.
 * The query and the encoder go through run_json_external, which keeps a failure's description for
 * a later call on the same thread.
 */
#include "json/json_functions.h"

#include "core/encoding.h"
#include "core/external_call.h"
#include "core/parameters.h"
#include "core/results.h"
#include "json/poco_array_size.h"
#include "json/vljson.h"

thread_local std::string g_json_error_description;

namespace {

// Runs the work of 300 and 303: a VLJSON_Exception leaves its code and description.
template <class Work>
fmx::errcode run_json_external(Work&& work) noexcept {
  return run_external([&]() -> fmx::errcode {
    g_json_error_description.clear();
    try {
      work();
      return 0;
    } catch (const VLJSON_Exception& e) {
      g_json_error_description = e.description();
      return e.code();
    }
  });
}

// Only the type "null" overrides the data; other type words change nothing here. Dates and times
// become numbers, held both as a float and as number text. Kinds without a case throw, which
// run_json_external turns into a code and a description.
JsonMemberValue member_value(const fmx::Data& data, const std::string& type) {
  JsonMemberValue value;
  if (type == "null") return value;
  switch (data.GetNativeType()) {
    case fmx::Data::kDTNumber:
    case fmx::Data::kDTDate:
    case fmx::Data::kDTTime:
    case fmx::Data::kDTTimeStamp: {
      fmx::FixPtUniquePtr number(0, 16);
      number->AssignFixPt(data.GetAsNumber());
      value.kind = JsonMemberValue::Kind::kNumber;
      value.number = number->AsFloat();
      value.text = TextAsNumberString(data.GetAsText());
      return value;
    }
    case fmx::Data::kDTText:
      value.kind = JsonMemberValue::Kind::kText;
      value.text = TextAsUTF8String(data.GetAsText());
      return value;
    case fmx::Data::kDTBoolean:
      value.kind = JsonMemberValue::Kind::kBoolean;
      value.boolean = data.GetAsBoolean();
      return value;
    default:
      throw VLJSON_Exception(3);
  }
}

}  // namespace

VL_EXTERNAL_FUNCTION(VL_JSONPath_Deprecated) {
  return run_json_external([&] {
    const std::string json = ParameterAsUTF8String(parameters, 0);
    const std::string path = ParameterAsUTF8String(parameters, 1);
    const JsonQueryAnswer answer = VLJSON(json).json_path_query(path);
    // An answer of any other kind sets no result and raises no error here.
    if (answer.kind == JsonQueryAnswer::Kind::kText) {
      SetResult(answer.text, result);
    } else if (answer.kind == JsonQueryAnswer::Kind::kNumber) {
      SetResult(answer.number, result);
    }
  });
}

VL_EXTERNAL_FUNCTION(VL_JSON_Error_Description_Deprecated) {
  // Reads the description without clearing the last error.
  return code_of([&] { SetResult(g_json_error_description, result); });
}

VL_EXTERNAL_FUNCTION(VL_JSON_ArraySize) {
  return run_external([&]() -> fmx::errcode {
    g_json_error_description.clear();
    const std::string json = ParameterAsUTF8String(parameters, 0);
    const std::string path = ParameterAsUTF8String(parameters, 1);
    const PocoArraySize size = poco_json_array_size(json, path);
    // The count is set even when size.code reports a failure, and this function stores no
    // description to go with the code.
    SetResult(size.count, result);
    return size.code;
  });
}

VL_EXTERNAL_FUNCTION(VL_JSON_Encode_Deprecated) {
  return run_json_external([&] {
    const std::string key = ParameterAsUTF8String(parameters, 0);
    if (parameters.Size() == 1) {
      SetResult(VLJSON::quoted_key(key) + ":", result);
      return;
    }
    const std::string type = ParameterAsUTF8String(parameters, 2);
    const std::string member = VLJSON::encode(key, member_value(parameters.At(1), type));
    // Drops the first and last character, the braces: {"a":1} with 7 characters gives "a":1 with
    // 5, ready to be joined into a larger object.
    SetResult(member.substr(1, member.size() - 2), result);
  });
}
