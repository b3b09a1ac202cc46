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

// Runs `work` on the calculation's tokens (not called for one of nothing but blanks and
// comments, which is empty without error) and records a syntax error or unknown function.
template <class Work>
Evaluation parsed(std::u16string_view text, Work&& work) {
  Evaluation e;
  try {
    const auto tokens = rt::tokenize(text);
    if (tokens.size() > 1) work(e, rt::parse(tokens));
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
  }
  return e;
}

}  // namespace

Evaluation evaluate(std::u16string_view text, const EvalContext& context) {
  NestingGuard nesting;
  if (t_nesting > kMaxNesting) {
    Evaluation e;
    e.status = EvalStatus::kSyntaxError;
    e.code = calc_code::kTooDeep;
    e.position = 1;
    e.message = "calculations nested too deeply";
    return e;
  }
  return parsed(text, [&](Evaluation& e, const rt::ParsedCalculation& calculation) {
    try {
      rt::Slots slots(static_cast<std::size_t>(calculation.slot_count));
      e.value.object() = rt::evaluate_node(*calculation.root, context, slots);
    } catch (const rt::CallFailed& failure) {
      e.status = EvalStatus::kCallFailed;
      e.code = failure.code;
      e.function = failure.function;
      e.message = failure.function + " answered " + std::to_string(failure.code);
    }
  });
}

Evaluation evaluate(const std::string& utf8, const EvalContext& context) {
  return evaluate(rt::utf8_to_utf16(utf8), context);
}

Evaluation check_syntax(const std::string& utf8) {
  return parsed(rt::utf8_to_utf16(utf8), [](Evaluation&, const rt::ParsedCalculation&) {});
}

}  // namespace vlhost
