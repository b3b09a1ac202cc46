#include "text/regular_expression_replacement.h"

#include <Poco/Exception.h>
#include <Poco/RegularExpression.h>
#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <string>

#include "core/errors.h"

namespace {

constexpr int kFirst = Poco::RegularExpression::RE_NOTEMPTY;
constexpr int kEvery = Poco::RegularExpression::RE_NOTEMPTY | Poco::RegularExpression::RE_GLOBAL;

// The subject after substitute; "!" + the kind of failure when it throws.
template <typename Substitute>
std::string outcome(std::string subject, Substitute substitute) {
  try {
    return substitute(subject);
  } catch (const std::out_of_range&) {
    return "!out_of_range";
  } catch (const Poco::RegularExpressionException&) {
    return "!engine";
  } catch (const VLPlugin_Exception&) {
    return "!engine";
  }
}

// The engine's compile options of the wrapper's.
uint32_t engine_options(int wrapper_options) {
  return (wrapper_options & Poco::RegularExpression::RE_MULTILINE) ? PCRE2_MULTILINE : 0;
}

// Our substitution and the earlier engine's wrapper's (the reference) of one case, both
// ways. The wrapper throws where a group that did not take part is used; for those cases
// the reference runs library_expression, the same expression written so that such a group
// takes part with empty text, which is what ours answers.
void expect_as_library(const std::string& subject, const std::string& expression,
                       const std::string& replacement, int compile_options = 0,
                       const char* library_expression_text = nullptr) {
  const Poco::RegularExpression library_expression(
      library_expression_text ? library_expression_text : expression, compile_options, true);
  const CompiledExpression ours_expression(expression, engine_options(compile_options));
  const RegularExpressionReplacement pieces(replacement);
  for (const int options : {kFirst, kEvery}) {
    const auto library = outcome(subject, [&](std::string& text) {
      library_expression.subst(text, 0, replacement, options);
      return text;
    });
    const auto ours = outcome(subject, [&](std::string& text) {
      std::string out = "kept ";  // what the result is appended to stays
      SubstituteMatches(text.data(), text.size(), ours_expression, pieces, options == kEvery,
                        out);
      return out.substr(5);
    });
    EXPECT_EQ(ours, library) << subject << " / " << expression << " / " << replacement
                             << (options == kEvery ? " / g" : "") << " / " << compile_options;
  }
}

}  // namespace

// Every later search sees the text as changed so far, so lookbehinds and \b read replaced
// text; group references and stray dollar signs act as in the library, and a group that did
// not take part stands for nothing.
TEST(RegularExpressionReplacement, AnswersAsTheLibrarySubstitution) {
  struct Case {
    const char* subject;
    const char* expression;
    const char* replacement;
    const char* library_expression = nullptr;  // with every group taking part
  };
  const Case cases[] = {
      {"a1b22c333", "[0-9]+", "<$0>"},
      {"key=value; k2=v2", "(\\w+)=(\\w+)", "$2:$1$3$"},
      {"cost", "o", "$$x$"},
      {"cost", "s", "$"},
      {"aaaa", "(?<=X)a|a", "X"},      // the lookbehind sees the replacement before it
      {"Xaaa", "(?<=X)a", "X"},        // ... every time: XXXX
      {"aaaa", "(?<=a)a", "b"},        // ... and no longer the replaced letters
      {"ab ab", "\\bab", "abab"},      // \b looks at the replaced text's last byte
      {"xaxa", "^x|a", "-"},           // ^ only at the start of the subject
      {"aab", "^a", ""},               // ... which a deleted match moves on
      {"l1\nl2\nl3", "^l", "L\n"},     // without m, ^ is the subject's start only
      {"abcabc", "(?<=\\Ka)b", "[$0]"},  // \K in a lookbehind: the match starts earlier
      {"ab", "(a)|(b)", "$2"},         // group 2 unset when group 1 matched
      {"ba", "(a)|(b)", "[$1]", "(?|(a)()|()(b))"},  // group 1 unset below group 2
      {"b", "(x)?(b)", "[$1$2]", "(x?)(b)"},
      {"bcd", "a*", "-"},              // empty matches are never replaced
      {"", "a*", "-"},
      {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa!", "(a+)+$", "x"},  // the match limit
      {"aaaa", "(?<=aaaaaaaaaaaa)a|a", "aaaaaaaa"},  // a long lookbehind over replacements
      {"\xC3\xA9\xC3\xA9x", "(*UTF8)(?<=\\x{e9})x|\\x{e9}", "\xC3\xA8\xC3\xA8"},  // characters
      {"abc", "(a)(b)(c)(d)?(e)?(f)?(g)?(h)?(i)?(j)?(k)?(l)?(m)?(n)?(o)?(p)?(q)?(r)?(s)?(t)?(u)?",
       "$1"},  // more groups than the match has room for
  };
  for (const auto& c : cases)
    expect_as_library(c.subject, c.expression, c.replacement, 0, c.library_expression);
  expect_as_library("a\nab\nb", "^(a|b)", "$1$1\n", Poco::RegularExpression::RE_MULTILINE);
  expect_as_library("a\r\nb\r\nb", "(*CRLF)^b", "\r\n", Poco::RegularExpression::RE_MULTILINE);
}

// Random subjects, expressions and replacements of other lengths than their matches.
TEST(RegularExpressionReplacement, AnswersAsTheLibraryOnRandomCases) {
  const char* expressions[] = {"a",        "a+",         "(?<=a)b",     "(?<!b)a",  "\\ba",
                               "a\\b",     "\\Bb",       "^a",          "a$",       "(a)(b)?",
                               "(?<=ab)a", "(?<=^a)b",   "(?<=a\\n)b",  "b|(?<=b)a", "\\Aa|x",
                               "(?<=x)x",  "(?=a)ab|ba", "[ab]{2}",     "a(?=b)",   "(?<=\\bb)a"};
  const char* replacements[] = {"", "x", "xx", "$0$0", "ab", "b", "\n", "$1-$2", "aaab"};
  // Group 2 of (a)(b)? may not take part: the library runs it as (a)(b?).
  const auto library_expression = [](const char* expression) {
    return std::string(expression) == "(a)(b)?" ? "(a)(b?)" : nullptr;
  };
  const int compile_options[] = {0, Poco::RegularExpression::RE_MULTILINE};
  std::mt19937 random(16);
  for (int round = 0; round < 3000; ++round) {
    std::string subject(random() % 24, ' ');
    for (auto& c : subject) c = "aabbx \n"[random() % 7];
    const char* expression = expressions[random() % std::size(expressions)];
    expect_as_library(subject, expression, replacements[random() % std::size(replacements)],
                      compile_options[random() % 2], library_expression(expression));
    if (HasFailure()) break;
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
    const CompiledExpression expression(c.expression, 0);
    const RegularExpressionReplacement replacement("$0");
    std::string subject = c.subject;
    std::string out;
    EXPECT_THROW(SubstituteMatches(subject.data(), subject.size(), expression, replacement, true,
                                   out),
                 VLPlugin_Exception)
        << c.subject << " / " << c.expression;
  }
}

TEST(RegularExpressionReplacement, ReplacesEveryMatchWithItsGroups) {
  const CompiledExpression expression("(dana|lee)", 0);
  std::string subject = "dana paid lee; lee shipped";
  std::string out;
  SubstituteMatches(subject.data(), subject.size(), expression,
                    RegularExpressionReplacement("<$1>"), true, out);
  EXPECT_EQ(out, "<dana> paid <lee>; <lee> shipped");
}
