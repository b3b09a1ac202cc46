/*
 * Computes a parsed calculation by walking its node tree recursively. evaluate_node picks the work
 * by node kind, and the helpers call back into it for their children, so values travel up as
 * DataObj results. One Slots vector is passed by reference through the whole walk: Let writes
 * variables into it and variable nodes read them, so the caller must size it for every slot
 * beforehand. A plug-in function that fails ends the walk with CallFailed, which no helper here
 * catches on its way up.
 */
#include "calc_eval.h"

#include <cmath>
#include <limits>

#include "calc_functions.h"
#include "data.h"
#include "invoke.h"
#include "text_encoding.h"
#include "vlhost/environment.h"

namespace vlhost::rt {
namespace {

DataObj truth(bool b) { return number_value(computed(b ? 1 : 0)); }

bool is_numeric(const DataObj& d) {
  return d.type == kNumber || d.type == kDate || d.type == kTime || d.type == kTimeStamp ||
         d.type == kBoolean;
}

// Numbers are compared by value only when both sides have a numeric type; otherwise both become
// text and are compared without regard to case. So the number 10 is above the number 9, but the
// text "10" is below "9".
int compare(const DataObj& a, const DataObj& b) {
  if (is_numeric(a) && is_numeric(b)) {
    const long double x = number_of(a).value, y = number_of(b).value;
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  std::u16string x = text_of(a), y = text_of(b);
  for (auto& c : x) c = fold_case(c);
  for (auto& c : y) c = fold_case(c);
  return x.compare(y) < 0 ? -1 : (x == y ? 0 : 1);
}

DataObj negate(const DataObj& v) {
  Number n = number_of(v);
  n.value = -n.value;
  // The kept text has to change sign along with the value, so "12.50" becomes "-12.50" with its
  // trailing zero and "-3" becomes "3".
  if (!n.literal.empty()) n.literal = n.literal[0] == '-' ? n.literal.substr(1) : "-" + n.literal;
  return number_value(std::move(n));
}

DataObj arithmetic(char16_t op, const DataObj& a, const DataObj& b) {
  const long double x = number_of(a).value, y = number_of(b).value;
  long double r;
  switch (op) {
    case '+': r = x + y; break;
    case '-': r = x - y; break;
    case '*': r = x * y; break;
    // Division by zero gives a NaN value rather than ending the calculation.
    default: r = y == 0 ? std::numeric_limits<long double>::quiet_NaN() : x / y; break;
  }
  return number_value(computed(r));
}

DataObj binary(const Node& n, const EvalContext& context, Slots& slots) {
  // Both operands are evaluated before the operator is looked at, left first. "and" and "or"
  // therefore do not short-circuit, and a plug-in call on the right runs whatever the left side
  // gives.
  const DataObj a = evaluate_node(*n.children[0], context, slots);
  const DataObj b = evaluate_node(*n.children[1], context, slots);
  const std::u16string& op = n.text;
  if (op == u"&") return text_value(text_of(a) + text_of(b));
  if (op == u"+" || op == u"-" || op == u"*" || op == u"/") return arithmetic(op[0], a, b);
  if (op == u"and") return truth(boolean_of(a) && boolean_of(b));
  if (op == u"or") return truth(boolean_of(a) || boolean_of(b));
  if (op == u"xor") return truth(boolean_of(a) != boolean_of(b));
  const int c = compare(a, b);
  if (op == u"=") return truth(c == 0);
  if (op == u"<>") return truth(c != 0);
  if (op == u"<") return truth(c < 0);
  if (op == u">") return truth(c > 0);
  if (op == u"<=") return truth(c <= 0);
  return truth(c >= 0);  // ">="
}

DataObj call(const Node& n, const EvalContext& context, Slots& slots) {
  DataVectObj args;
  args.items.reserve(n.children.size());
  // Arguments are evaluated outside the try below, so the failure of a nested call passes through
  // with its own code and name instead of becoming -1 under the outer function's name.
  for (const auto& c : n.children) args.items.push_back(evaluate_node(*c, context, slots));
  DataObj result;
  fmx::errcode code;
  try {
    code = invoke(n.function->function, n.function->number, args, result, context);
  } catch (...) {
    code = -1;  // an exception out of a plug-in function is its failure, not the host's
  }
  // Any result the function wrote is dropped when its code is not 0.
  if (code != 0) throw CallFailed{code, n.function->name};
  return result;
}

DataObj get(const Node& n, const EvalContext& context) {
  if (n.text == u"temporarypath") return text_value(utf8_to_utf16(temporary_path()));
  if (n.text == u"filename")
    return text_value(context.file_name.empty() ? utf8_to_utf16(current_file_name())
                                                : context.file_name);
  if (n.text == u"scriptparameter") return text_value(context.script_parameter);
  return truth(allow_abort());  // allowabortstate
}

// If, Case and Let evaluate only what they need; the other host functions take every
// argument evaluated.
DataObj host_call(const Node& n, const EvalContext& context, Slots& slots) {
  const auto& c = n.children;
  switch (n.host_function->id) {
    case HostFunction::kIf:
      if (boolean_of(evaluate_node(*c[0], context, slots))) return evaluate_node(*c[1], context, slots);
      // Without a third argument a false condition gives empty text.
      return c.size() > 2 ? evaluate_node(*c[2], context, slots) : text_value({});
    case HostFunction::kCase:
      // Children are condition and result pairs, tried in order until one holds. With five
      // children the pairs are 0/1 and 2/3 and child 4 is the default; with four there is no
      // default and empty text is the answer.
      for (std::size_t i = 0; i + 1 < c.size(); i += 2)
        if (boolean_of(evaluate_node(*c[i], context, slots)))
          return evaluate_node(*c[i + 1], context, slots);
      return c.size() % 2 ? evaluate_node(*c.back(), context, slots) : text_value({});
    default: {
      std::vector<DataObj> args;
      args.reserve(c.size());
      for (const auto& a : c) args.push_back(evaluate_node(*a, context, slots));
      return call_host_function(n.host_function->id, args);
    }
  }
}

DataObj let(const Node& n, const EvalContext& context, Slots& slots) {
  // Children are one value per slot, then the body. Each value is stored before the next is
  // evaluated, so a later variable can use an earlier one.
  for (std::size_t i = 0; i < n.slots.size(); ++i) {
    DataObj value = evaluate_node(*n.children[i], context, slots);
    slots.at(static_cast<std::size_t>(n.slots[i])) = std::move(value);
  }
  return evaluate_node(*n.children.back(), context, slots);
}

}  // namespace

DataObj evaluate_node(const Node& n, const EvalContext& context, Slots& slots) {
  switch (n.kind) {
    case NodeKind::kText: return text_value(n.text);
    case NodeKind::kNumber: return number_value(number_from_text(n.text));
    case NodeKind::kNegate: return negate(evaluate_node(*n.children[0], context, slots));
    case NodeKind::kNot: return truth(!boolean_of(evaluate_node(*n.children[0], context, slots)));
    case NodeKind::kBinary: return binary(n, context, slots);
    case NodeKind::kCall: return call(n, context, slots);
    case NodeKind::kGet: return get(n, context);
    case NodeKind::kHostCall: return host_call(n, context, slots);
    case NodeKind::kLet: return let(n, context, slots);
    // Answers a copy, so the variable can be read again; at() throws if the slot vector is too
    // short.
    case NodeKind::kVariable: return slots.at(static_cast<std::size_t>(n.slot));
  }
  return {};
}

}  // namespace vlhost::rt
