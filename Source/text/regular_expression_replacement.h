// Substitution with a compiled expression, answering what Poco's RegularExpression::subst
// answers (each search runs over the text as replaced so far, from the end of the last
// replacement), except that a group that did not take part stands for nothing where subst
// throws. It costs one pass over the text however many matches change its length.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "text/compiled_expression.h"

// A replacement text cut once into literal runs and group references: a dollar sign and
// a digit n stand for group n; any other dollar sign is literal.
class RegularExpressionReplacement {
 public:
  explicit RegularExpressionReplacement(const std::string& replacement);

  // The replacement for one match of subject appended to out. A group that did not take
  // part in the match, or that the expression does not have, stands for nothing.
  void expand(std::string_view subject, const MatchGroups& groups, std::string& out) const;

 private:
  struct Piece {
    std::string literal;
    int group = -1;  // -1: the literal
  };
  std::vector<Piece> pieces_;
};

// Appends to out the subject with its first non-empty match (every one with global)
// replaced. The subject's bytes are scratch: the ones already passed are overwritten with
// the end of the text replaced so far, so that a search that looks back (lookbehinds, \b,
// a line start) sees what it would see in the whole replaced text. Engine failures and a
// match outside the text searched (\K in a lookaround) raise VLPlugin_Exception -1.
void SubstituteMatches(char* subject, std::size_t length, const CompiledExpression& expression,
                       const RegularExpressionReplacement& replacement, bool global,
                       std::string& out);
