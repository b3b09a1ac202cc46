// Evaluating a parsed calculation.
#pragma once

#include "calc_parser.h"
#include "objects.h"
#include "vlhost/evaluator.h"

namespace vlhost::rt {

// A plug-in function answered a non-zero code.
struct CallFailed {
  fmx::errcode code;
  std::string function;
};

// The values of a calculation's Let variables, by slot.
using Slots = std::vector<DataObj>;

// Throws CallFailed.
DataObj evaluate_node(const Node& node, const EvalContext& context, Slots& slots);

}  // namespace vlhost::rt
