#include "text/regular_expression_replacement.h"

#include <stdexcept>

RegularExpressionReplacement::RegularExpressionReplacement(const std::string& replacement)
    : text_(replacement) {
  std::string literal;
  for (std::string::size_type i = 0; i < replacement.size(); ++i) {
    const char c = replacement[i];
    if (c != '$' || i + 1 == replacement.size()) {
      literal += c;
      continue;
    }
    const char next = replacement[++i];
    if (next < '0' || next > '9') {
      literal += '$';
      literal += next;
      continue;
    }
    if (!literal.empty()) pieces_.push_back({std::move(literal), -1});
    literal.clear();
    pieces_.push_back({{}, next - '0'});
  }
  if (!literal.empty()) pieces_.push_back({std::move(literal), -1});
}

void RegularExpressionReplacement::expand(const std::string& subject,
                                          const Poco::RegularExpression::MatchVec& groups,
                                          std::string& out) const {
  for (const auto& piece : pieces_) {
    if (piece.group < 0) {
      out += piece.literal;
    } else if (static_cast<std::size_t>(piece.group) < groups.size()) {
      const auto& group = groups[static_cast<std::size_t>(piece.group)];
      if (group.offset == std::string::npos)
        throw std::out_of_range("a group that did not take part in the match");
      out.append(subject, group.offset, group.length);
    }
  }
}

void SubstituteMatches(std::string& subject, const Poco::RegularExpression& expression,
                       const RegularExpressionReplacement& replacement, int options) {
  const bool global = (options & Poco::RegularExpression::RE_GLOBAL) != 0;
  Poco::RegularExpression::MatchVec groups;
  std::string expanded;
  std::string::size_type offset = 0;
  while (offset < subject.size()) {
    if (expression.match(subject, offset, groups, options & 0xFFFF) == 0) return;
    const auto& whole = groups[0];
    // \K inside a lookaround can start a match before the text searched or after its own
    // end; replacing such a match rewrites text already passed and need never end.
    if (whole.offset < offset || whole.length > subject.size() - whole.offset)
      throw std::runtime_error("a match outside the text searched");
    expanded.clear();
    replacement.expand(subject, groups, expanded);
    subject.replace(whole.offset, whole.length, expanded);
    if (!global) return;
    offset = whole.offset + expanded.size();
  }
}
