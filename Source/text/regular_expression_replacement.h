// Substitution with a compiled expression, answering exactly what Poco's
// RegularExpression::subst answers, without its cost per match (it rebuilds the whole
// subject one character at a time for every replacement).
#pragma once

#include <Poco/RegularExpression.h>

#include <string>
#include <vector>

// A replacement text cut once into literal runs and group references: a dollar sign and
// a digit n stand for group n; any other dollar sign is literal.
class RegularExpressionReplacement {
 public:
  explicit RegularExpressionReplacement(const std::string& replacement);

  // The replacement for one match appended to out. A group below the match's count that
  // did not take part raises std::out_of_range, as the library's substitution does.
  void expand(const std::string& subject, const Poco::RegularExpression::MatchVec& groups,
              std::string& out) const;

  const std::string& text() const { return text_; }

 private:
  struct Piece {
    std::string literal;
    int group = -1;  // -1: the literal
  };
  std::string text_;
  std::vector<Piece> pieces_;
};

// Replaces in subject the first non-empty match (every one with global), each search
// running over the subject as changed so far from the end of the last replacement.
// options are the substitution options (RE_NOTEMPTY, RE_GLOBAL). Engine failures raise
// Poco::RegularExpressionException.
void SubstituteMatches(std::string& subject, const Poco::RegularExpression& expression,
                       const RegularExpressionReplacement& replacement, int options);
