// A calculation parsed into a tree, with its functions resolved and argument counts checked.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "calc_lexer.h"
#include "fmx/types.h"
#include "vlhost/registry.h"

namespace vlhost::rt {

enum class NodeKind { kText, kNumber, kNegate, kNot, kBinary, kCall, kGet };

struct Node {
  NodeKind kind;
  std::u16string text;  // literal, operator, Get name (lower case)
  std::size_t position = 0;
  std::vector<std::unique_ptr<Node>> children;
  std::shared_ptr<const FunctionInfo> function;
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

// Throws ParseError.
std::unique_ptr<Node> parse(const std::vector<Token>& tokens);

}  // namespace vlhost::rt
