// A calculation parsed into a tree, with its functions resolved and argument counts checked.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "calc_functions.h"
#include "calc_lexer.h"
#include "fmx/types.h"
#include "vlhost/registry.h"

namespace vlhost::rt {

enum class NodeKind {
  kText, kNumber, kNegate, kNot, kBinary, kCall, kGet,
  kHostCall,  // one of the host's functions
  kLet,       // children: the variables' values in order, then the calculation
  kVariable   // a variable of an enclosing Let
};

struct Node {
  NodeKind kind;
  std::u16string text;  // literal, operator, Get name (lower case)
  std::size_t position = 0;
  std::vector<std::unique_ptr<Node>> children;
  std::shared_ptr<const FunctionInfo> function;
  const HostFunctionInfo* host_function = nullptr;
  // kVariable: the slot it reads; kLet: the slot of each variable, in order. Slots number
  // the variables of the whole calculation.
  int slot = -1;
  std::vector<int> slots;
  int depth = 1;
};

struct ParseError {
  fmx::errcode code;
  bool unknown_function;
  std::size_t position;
  std::string message;
};

// Nesting bound: deeper calculations are refused rather than risk the stack.
constexpr int kMaxNodeDepth = 500;

struct ParsedCalculation {
  std::unique_ptr<Node> root;
  int slot_count = 0;  // Let variables
};

// Throws ParseError.
ParsedCalculation parse(const std::vector<Token>& tokens);

}  // namespace vlhost::rt
