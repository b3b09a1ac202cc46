#include "text/regular_expression_replacement.h"

#include <Poco/Exception.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

constexpr int kFirst = Poco::RegularExpression::RE_NOTEMPTY;
constexpr int kEvery = Poco::RegularExpression::RE_NOTEMPTY | Poco::RegularExpression::RE_GLOBAL;

// What the library's own substitution makes of the subject; "!" + the exception's kind when
// it throws.
template <typename Substitute>
std::string outcome(std::string subject, Substitute substitute) {
  try {
    substitute(subject);
    return subject;
  } catch (const std::out_of_range&) {
    return "!out_of_range";
  } catch (const Poco::RegularExpressionException&) {
    return "!engine";
  }
}

}  // namespace

// Every later search sees the text as changed so far, so lookbehinds and \b read replaced
// text; group references, stray dollar signs and unset groups act as in the library.
TEST(RegularExpressionReplacement, AnswersAsTheLibrarySubstitution) {
  struct Case {
    const char* subject;
    const char* expression;
    const char* replacement;
  };
  const Case cases[] = {
      {"a1b22c333", "[0-9]+", "<$0>"},
      {"key=value; k2=v2", "(\\w+)=(\\w+)", "$2:$1$3$"},
      {"cost", "o", "$$x$"},
      {"cost", "s", "$"},
      {"aaaa", "(?<=X)a|a", "X"},      // the lookbehind sees the replacement before it
      {"aaaa", "(?<=a)a", "b"},        // ... and no longer the replaced letters
      {"ab ab", "\\bab", "abab"},      // \b looks at the replaced text's last byte
      {"xaxa", "^x|a", "-"},           // ^ only at the start of the subject
      {"l1\nl2\nl3", "^l", "L\n"},     // without m, ^ is the subject's start only
      {"abcabc", "(?<=\\Ka)b", "[$0]"},  // \K in a lookbehind: the match starts earlier
      {"ab", "(a)|(b)", "$2"},         // group 2 unset when group 1 matched
      {"ba", "(a)|(b)", "[$1]"},       // group 1 unset below group 2: the library throws
      {"bcd", "a*", "-"},              // empty matches are never replaced
      {"", "a*", "-"},
      {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa!", "(a+)+$", "x"},  // the match limit
  };
  for (const auto& c : cases) {
    const Poco::RegularExpression expression(c.expression, 0, true);
    const RegularExpressionReplacement replacement(c.replacement);
    for (const int options : {kFirst, kEvery}) {
      const auto library = outcome(c.subject, [&](std::string& subject) {
        expression.subst(subject, 0, c.replacement, options);
      });
      const auto ours = outcome(c.subject, [&](std::string& subject) {
        SubstituteMatches(subject, expression, replacement, options);
      });
      EXPECT_EQ(ours, library) << c.subject << " / " << c.expression << " / " << c.replacement
                               << (options == kEvery ? " / g" : "");
    }
  }
}

// \K inside a lookaround can start a match after its own end, or before the text searched
// (where the library's substitution then runs without end): such matches are errors.
TEST(RegularExpressionReplacement, MatchesOutsideTheTextSearchedAreErrors) {
  const struct {
    const char* subject;
    const char* expression;
  } cases[] = {
      {"ab", "(?=ab\\K)"},                     // starts after its end, at the subject's end
      {"abc", "(?=ab\\K)"},                    // ... and in the middle
      {"bxabba", "(?<=\\Ka)|\\w(?<=\\Kb)"},    // starts before the search offset
  };
  for (const auto& c : cases) {
    const Poco::RegularExpression expression(c.expression, 0, true);
    const RegularExpressionReplacement replacement("$0");
    std::string subject = c.subject;
    EXPECT_THROW(SubstituteMatches(subject, expression, replacement, kEvery), std::runtime_error)
        << c.subject << " / " << c.expression;
  }
}

TEST(RegularExpressionReplacement, ReplacesEveryMatchWithItsGroups) {
  const Poco::RegularExpression expression("(dana|lee)", 0, true);
  std::string subject = "dana paid lee; lee shipped";
  SubstituteMatches(subject, expression, RegularExpressionReplacement("<$1>"), kEvery);
  EXPECT_EQ(subject, "<dana> paid <lee>; <lee> shipped");
}
