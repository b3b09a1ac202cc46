#include "text/regular_expression.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <cmath>
#include <string>

#include "core/errors.h"
#include "text/vectors.h"

namespace {

struct RegexCase {
  const char* text;
  const char* expression;
  const char* options;
  const char* replacement;
  bool substitute;
  const char* expected;
};

fmx::errcode failure_code(const std::string& text, const std::string& expression,
                          const std::string& options = {}) {
  try {
    RegularExpressionResult(text, expression, options, {}, false);
  } catch (const VLPlugin_Exception& e) {
    return e.code();
  }
  return 0;
}

}  // namespace

TEST(RegularExpression, ExtractsAndSubstitutes) {
  const RegexCase cases[] = {
      {"abc123def", "[0-9]+", "", "", false, "123"},
      {"abc123def", "[0-9]+", "", "X", true, "abcXdef"},
      {"a1b2", "[0-9]", "g", "#", true, "a#b#"},
      {"a1b2", "[0-9]", "", "#", true, "a#b2"},
      {"a1b2", "[0-9]", "G", "", true, "ab"},  // an empty replacement deletes
      {"ABC", "b", "I", "", false, "B"},
      {"ABC", "b", "", "", false, ""},
      {"x\ry\rz", "y", "V", "", false, "y"},  // upper-case V is not per-line mode
      {"abc\r\rdef", "[a-z]+", "v", "", false, "abc\r\rdef"},
      {"ab1\rcd\r2", "[0-9]", "v", "#", true, "ab#\rcd\r#"},
      {"key=value", "(\\w+)=(\\w+)", "", "$2:$1", true, "value:key"},
      {"key=value", "(\\w+)=", "", "[$5]", true, "[]value"},
      {"cost", "o", "", "$$x$", true, "c$$x$st"},
      {"bcd", "a*", "g", "-", true, "bcd"},  // empty matches are never replaced
      {"one\ntwo", "^two$", "", "", false, ""},
      {"one\ntwo", "^two$", "m", "", false, "two"},
      {"a\nb", "a.b", "s", "", false, "a\nb"},
      {"ab", "a b # comment", "x", "", false, "ab"},
      {"\xC3\xA9t\xC3\xA9", "\xC3\xA9$", "", "", false, "\xC3\xA9"},  // bytes, no UTF-8 mode
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RegularExpressionResult(c.text, c.expression, c.options, c.replacement, c.substitute),
              c.expected)
        << c.text << " / " << c.expression << " / " << c.options;
  }
}

TEST(RegularExpression, InvalidExpressionsAndRunawayMatchesAreErrors) {
  EXPECT_EQ(failure_code("abc", "(ab"), vl_code::kFailed);
  EXPECT_EQ(failure_code("abc", "[z-a]"), vl_code::kFailed);
  // Catastrophic backtracking stops at the engine's match limit.
  EXPECT_EQ(failure_code(std::string(40, 'a') + "!", "(a+)+$"), vl_code::kFailed);
  EXPECT_EQ(failure_code(std::string(40, 'a') + "!", "(a|aa)+$"), vl_code::kFailed);
  // Per-line mode: a failing line ends the call.
  EXPECT_EQ(failure_code("ok\r" + std::string(40, 'a') + "!", "(a+)+$", "v"), vl_code::kFailed);
}

// Repeated groups match long subjects: each repetition is a level of the engine's
// backtracking, kept on the JIT's own stack.
TEST(RegularExpression, RepeatedGroupsMatchLongSubjects) {
  std::string letters(100000, 'a');
  for (std::size_t i = 0; i < letters.size(); i += 3) letters[i] = 'b';
  EXPECT_EQ(RegularExpressionResult(letters, "(a|b)*", "", "", false), letters);
  const std::string fields = "x,y,," + std::string(100000, 'z');
  EXPECT_EQ(RegularExpressionResult(fields, "(?:[^,]|,)*", "", "", false), fields);
  EXPECT_EQ(RegularExpressionResult(letters + "c", "(a|b)*c", "", "X", true), "X");
}

namespace {

// A pattern the JIT does not take (\C in UTF-8 mode) is matched by the interpreter.
constexpr const char* kInterpreted = "(*UTF8)(?:\\C|b)*";

void* deep_match_in_small_stack(void* code) {
  *static_cast<fmx::errcode*>(code) = failure_code(std::string(20000, 'a'), kInterpreted);
  return nullptr;
}

}  // namespace

// The interpreter's recursion is limited by the stack the calling thread has: deep matches
// end as errors instead of overflowing it, and go as deep as it allows.
TEST(RegularExpression, InterpreterRecursionFitsTheThreadsStack) {
  ASSERT_FALSE(CompileRegularExpression(kInterpreted, "").uses_jit());
  EXPECT_EQ(RegularExpressionResult(std::string(5000, 'a'), kInterpreted, "", "", false),
            std::string(5000, 'a'));
  EXPECT_EQ(failure_code(std::string(1000000, 'a'), kInterpreted), vl_code::kFailed);

  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, 512 * 1024);
  pthread_t thread;
  fmx::errcode code = 0;
  ASSERT_EQ(pthread_create(&thread, &attributes, deep_match_in_small_stack, &code), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
  EXPECT_EQ(code, vl_code::kFailed);
}

TEST(Vectors, DotProductAndDistanceOverTheShorterList) {
  EXPECT_EQ(dot_product({1, 2, 3}, {4, 5}), 14);
  EXPECT_EQ(dot_product({4, 5}, {1, 2, 3}), 14);
  EXPECT_EQ(dot_product({}, {1}), 0);
  EXPECT_EQ(euclidean_distance({0, 0}, {3, 4}), 5);
  EXPECT_EQ(euclidean_distance({0, 0, 9}, {3, 4}), 5);
  EXPECT_EQ(euclidean_distance({1, 2}, {1, 2}), 0);
  EXPECT_EQ(euclidean_distance({}, {}), 0);
  EXPECT_EQ(euclidean_distance({std::nan("")}, {1}), 0);
}
