#include "text/regular_expression.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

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
      {"b", "(x)?(b)", "", "[$1$2]", true, "[b]"},  // a group that did not take part: nothing
      {"xb", "(x)|(b)", "g", "[$2]", true, "[][b]"},
      // Settings that open a pattern still open it.
      {"a\r\nb", "(*CRLF)(*LIMIT_MATCH=1000)^b", "m", "", false, "b"},
      {"\xC3\xA9", "(*UTF8)^.$", "", "", false, "\xC3\xA9"},
      {"ab", "(*NOTEMPTY_ATSTART)b*", "", "", false, "b"},
      {"ab", "(*NO_JIT)(*NOTEMPTY)b*", "", "", false, "b"},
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

// Searches that try every start position at a cost of the whole subject each end within
// the call's time budget as errors; the engine's required-character check answers the
// others at once.
TEST(RegularExpression, SearchesOverEveryStartPositionAreBounded) {
  const std::string letters(200000, 'a');
  std::string pairs;
  for (int i = 0; i < 100000; ++i) pairs += "ab";
  EXPECT_EQ(RegularExpressionResult(letters, "(a|b)*c", "", "", false), "");
  EXPECT_EQ(RegularExpressionResult(pairs, "(a|b)*c", "", "", false), "");
  EXPECT_EQ(RegularExpressionResult(pairs, "(a|b)*c", "g", "x", true), pairs);
  EXPECT_EQ(failure_code(letters, "(a|b)*[cd]"), vl_code::kFailed);
  EXPECT_EQ(failure_code(letters, "(a|b)*[cd]|\\Gx"), vl_code::kFailed);  // searched whole
  // The budget is the whole call's: lines each well within it still end the call.
  std::string lines;
  for (int i = 0; i < 48; ++i) lines += std::string(20000, 'a') + "\r";
  EXPECT_EQ(failure_code(lines, "(a|b)*[cd]", "v"), vl_code::kFailed);
}

// Long searches run in pieces of start positions, each up to the engine's offset limit;
// they find what one search finds, across the pieces' edges too. Patterns whose answer
// would change with pieces (\G, (*COMMIT), (*SKIP)) are searched whole.
TEST(RegularExpression, SearchesInPiecesFindWhatOneSearchFinds) {
  const std::string letters(100000, 'a');
  const std::string crosses(100000, 'x');
  const RegexCase cases[] = {
      {"", "(?<=a)b|aaab", "", "", false, "aaab"},
      {"", "(?<=a{5})b", "", "", false, "b"},
      {"", "^b", "m", "", false, ""},
      {"", "\\Ga|c", "", "", false, "c"},  // \G only where the search starts
      {"", "a+(*COMMIT)x|c", "", "", false, ""},  // no later start after the commit
      {"", "a(*SKIP)(*FAIL)|c", "", "", false, "c"},
  };
  for (const auto& c : cases) {
    const std::string text = "y" + letters + "b" + crosses + "c";
    EXPECT_EQ(RegularExpressionResult(text, c.expression, c.options, c.replacement, c.substitute),
              c.expected)
        << c.expression;
  }
  EXPECT_EQ(RegularExpressionResult(crosses + "ab", "(?<=a)b", "g", "B", true), crosses + "aB");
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

struct DeepMatch {
  std::size_t length;
  std::string result;
  fmx::errcode code = 0;
};

void* deep_match_in_small_stack(void* argument) {
  auto& match = *static_cast<DeepMatch*>(argument);
  try {
    match.result = RegularExpressionResult(std::string(match.length, 'a'), kInterpreted, "", "",
                                           false);
  } catch (const VLPlugin_Exception& e) {
    match.code = e.code();
  }
  return nullptr;
}

void run_in_small_stack(DeepMatch& match) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, 512 * 1024);
  pthread_t thread;
  ASSERT_EQ(pthread_create(&thread, &attributes, deep_match_in_small_stack, &match), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
}

}  // namespace

// The interpreter keeps its backtracking frames on the heap, up to a limit, not on the
// calling thread's stack: a thread with a small stack matches as deep as any other, and a
// match deeper than the limit ends as an error there too instead of overflowing it.
TEST(RegularExpression, InterpreterFramesAreBoundedAndOffTheThreadsStack) {
  ASSERT_FALSE(CompileRegularExpression(kInterpreted, "").uses_jit());
  EXPECT_EQ(RegularExpressionResult(std::string(5000, 'a'), kInterpreted, "", "", false),
            std::string(5000, 'a'));
  EXPECT_EQ(failure_code(std::string(1000000, 'a'), kInterpreted), vl_code::kFailed);

  DeepMatch deep{20000, {}};
  run_in_small_stack(deep);
  EXPECT_EQ(deep.code, 0);
  EXPECT_EQ(deep.result, std::string(20000, 'a'));
  DeepMatch too_deep{1000000, {}};
  run_in_small_stack(too_deep);
  EXPECT_EQ(too_deep.code, vl_code::kFailed);
}

// Threads keep their own compiled patterns and JIT stacks: threads at once, each going
// through more patterns than a thread keeps, answer as one thread does.
TEST(RegularExpression, ThreadsAtOnceAnswerAsOneThread) {
  const std::string text = "key=value; K2=v2\ra1b22c333 x3=Y";
  struct Expression {
    std::string pattern, options;
  };
  std::vector<Expression> expressions;
  for (int i = 0; i < 12; ++i)
    expressions.push_back({"([a-z])" + std::to_string(i % 4) + "|=(\\w+)", i % 3 ? "g" : "gi"});
  const auto answers = [&] {
    std::vector<std::string> out;
    for (const auto& e : expressions)
      out.push_back(RegularExpressionResult(text, e.pattern, e.options, "<$1$2>", true));
    return out;
  };
  const std::vector<std::string> expected = answers();
  std::atomic<int> differing{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&] {
      for (int round = 0; round < 50; ++round)
        if (answers() != expected) ++differing;
    });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(differing, 0);
  EXPECT_NE(expected[6], expected[2]);  // one pattern, options gi and g: kept apart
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
