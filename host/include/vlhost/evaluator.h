// The host's calculation evaluator: text, numbers, operators, Get ( … ) and calls of every
// registered plug-in function.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "fmx/types.h"
#include "vlhost/value.h"

namespace vlhost {

struct EvalContext {
  std::u16string file_name;         // empty: the current file
  std::u16string script_parameter;  // Get ( ScriptParameter )
};

enum class EvalStatus { kOk, kSyntaxError, kUnknownFunction, kCallFailed };

// Host codes of calculation errors.
namespace calc_code {
constexpr fmx::errcode kSyntax = 1204;           // value, text or "(" expected and the like
constexpr fmx::errcode kTooFewArguments = 1201;
constexpr fmx::errcode kTooManyArguments = 1202;
constexpr fmx::errcode kUnknownFunction = 1208;
constexpr fmx::errcode kTooDeep = 1200;          // nesting beyond the evaluator's bound
}  // namespace calc_code

struct Evaluation {
  EvalStatus status = EvalStatus::kOk;
  // 0 on success; a calc_code for a syntax error or an unknown function; the answer of the
  // plug-in function whose call failed.
  fmx::errcode code = 0;
  std::size_t position = 0;  // 1-based, in characters, for syntax errors and unknown functions
  std::string message;
  std::string function;  // the function whose call failed
  Value value;
};

Evaluation evaluate(std::u16string_view text, const EvalContext& context = {});
// Only parses: the status, code, position and message of a syntax error or unknown
// function, kOk when the calculation would run. Calls nothing.
Evaluation check_syntax(const std::string& utf8);
Evaluation evaluate(const std::string& utf8, const EvalContext& context = {});

}  // namespace vlhost
