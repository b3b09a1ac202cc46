// Tokens of a calculation.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vlhost::rt {

enum class Tok {
  kNumber, kText, kName, kOperator, kOpen, kClose, kOpenBracket, kCloseBracket, kSemicolon, kEnd
};

struct Token {
  Tok kind;
  std::u16string text;   // number literal, unescaped text, name, or operator ("<=" for "≤")
  std::size_t position;  // 1-based
};

struct LexError {
  std::size_t position;
  std::string message;
};

// Splits a calculation into tokens, ending in kEnd; throws LexError.
std::vector<Token> tokenize(std::u16string_view text);

}  // namespace vlhost::rt
