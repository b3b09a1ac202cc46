#include "vlhost/evaluator.h"

#include "calc_eval.h"
#include "text_encoding.h"

namespace vlhost {
namespace {

// Calculations started from inside plug-in calls, on this thread.
thread_local int t_nesting = 0;
constexpr int kMaxNesting = 16;

struct NestingGuard {
  NestingGuard() { ++t_nesting; }
  ~NestingGuard() { --t_nesting; }
};

}  // namespace

Evaluation evaluate(std::u16string_view text, const EvalContext& context) {
  Evaluation e;
  NestingGuard nesting;
  try {
    if (t_nesting > kMaxNesting)
      throw rt::ParseError{calc_code::kTooDeep, false, 1, "calculations nested too deeply"};
    const auto tokens = rt::tokenize(text);
    if (tokens.size() == 1) return e;  // nothing but blanks and comments: empty, no error
    const auto tree = rt::parse(tokens);
    e.value.object() = rt::evaluate_node(*tree, context);
  } catch (const rt::LexError& error) {
    e.status = EvalStatus::kSyntaxError;
    e.code = calc_code::kSyntax;
    e.position = error.position;
    e.message = error.message;
  } catch (const rt::ParseError& error) {
    e.status = error.unknown_function ? EvalStatus::kUnknownFunction : EvalStatus::kSyntaxError;
    e.code = error.code;
    e.position = error.position;
    e.message = error.message;
  } catch (const rt::CallFailed& failure) {
    e.status = EvalStatus::kCallFailed;
    e.code = failure.code;
    e.function = failure.function;
    e.message = failure.function + " answered " + std::to_string(failure.code);
  }
  return e;
}

Evaluation evaluate(const std::string& utf8, const EvalContext& context) {
  return evaluate(rt::utf8_to_utf16(utf8), context);
}

}  // namespace vlhost
