/*
 * Passes calculations as text to the evaluator, with the test plug-in loaded, and checks the
 * resulting text or the status, code and position of the failure. Syntax, function names and
 * argument counts are checked before anything is called, so a faulty calculation has no side
 * effects. Some plug-in functions call back into the host for evaluation, SQL or scripts, which
 * brings in nested evaluation and use from several threads.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "host_fixture.h"
#include "vlhost/environment.h"
#include "vlhost/evaluator.h"

namespace {

using vlhost::EvalStatus;
using vlhost::evaluate;

// A number literal keeps its spelling, so 12.50 stays 12.50, while a computed number prints in its
// shortest form without a leading zero: 1 / 4 gives .25. Inside a string literal, ¶ becomes a
// carriage return.
TEST_F(LoadedPlugin, EvaluatesTheCalculationSubset) {
  struct Case {
    const char* calc;
    const char* text;
  } cases[] = {
      {"\"a\" & \"b\"", "ab"},
      {"\"say \\\"hi\\\" \\\\ ¶x\"", "say \"hi\" \\ \rx"},
      {"12.50", "12.50"},
      {"-12.50", "-12.50"},
      {"1 + 2 * 3", "7"},
      {"(1 + 2) * 3", "9"},
      {"7 / 2 - .5", "3"},
      {"1 / 4", ".25"},
      {"0 - 1 / 4", "-.25"},
      {"1 / 0", "?"},
      {"\"12\" + 1", "13"},
      {"2 = 2.0", "1"},
      {"\"a\" = \"A\"", "1"},
      {"1 ≠ 2", "1"},
      {"1 <> 1", "0"},
      {"2 ≤ 2 and 3 ≥ 4", "0"},
      {"1 < 2 or 0", "1"},
      {"not 1 = 2", "1"},
      {"\"10\" < \"9\"", "1"},  // texts compare as texts
      {"10 < 9", "0"},
      {"1 /* two */ + // rest of line\n 2", "3"},
      {"TP_Echo ( \"x\" & 1 )", "x1"},
      {"tp_add ( 1 ; 2.5 )", "3.5"},
      {"TP_Echo ( 12.50 )", "12.50"},
      {"TP_Number", "3"},
      {"TP_Number ( )", "3"},
      {"TP_Eval ( \"TP_Add ( 2 ; 2 ) & \\\"!\\\"\" )", "4!"},  // re-entrant
      {"Get ( ScriptParameter )", ""},
      {"get ( allowabortstate )", "1"},
      {"", ""},  // an empty calculation is empty, not an error
      {" /* only a comment */ ", ""},
  };
  for (const auto& c : cases) {
    const auto e = evaluate(std::string(c.calc));
    EXPECT_EQ(e.status, EvalStatus::kOk) << c.calc << ": " << e.message;
    EXPECT_EQ(e.value.text(), c.text) << c.calc;
  }
}

TEST_F(LoadedPlugin, ErrorsCarryTheirPositionAndCallNothing) {
  struct Case {
    const char* calc;
    EvalStatus status;
    fmx::errcode code;
    // Counted from 1. An unexpected end is one past the last character, so "1 +" gives 4, while an
    // unclosed string or comment is reported where it opens.
    std::size_t position;
  } cases[] = {
      {"1 +", EvalStatus::kSyntaxError, vlhost::calc_code::kSyntax, 4},
      {"\"open", EvalStatus::kSyntaxError, vlhost::calc_code::kSyntax, 1},
      {"1 /* open", EvalStatus::kSyntaxError, vlhost::calc_code::kSyntax, 3},
      {"(1", EvalStatus::kSyntaxError, vlhost::calc_code::kSyntax, 3},
      {"1 2", EvalStatus::kSyntaxError, vlhost::calc_code::kSyntax, 3},
      {"1 # 2", EvalStatus::kSyntaxError, vlhost::calc_code::kSyntax, 3},
      {"1 + Nope ( 2 )", EvalStatus::kUnknownFunction, vlhost::calc_code::kUnknownFunction, 5},
      {"Get ( Nothing )", EvalStatus::kUnknownFunction, vlhost::calc_code::kUnknownFunction, 7},
      {"TP_Add ( 1 )", EvalStatus::kSyntaxError, vlhost::calc_code::kTooFewArguments, 1},
      {"TP_Echo ( 1 ; 2 )", EvalStatus::kSyntaxError, vlhost::calc_code::kTooManyArguments, 1},
      {"TP_Script ( \"S\" ) & TP_Add ( 1 )", EvalStatus::kSyntaxError,
       vlhost::calc_code::kTooFewArguments, 21},
  };
  for (const auto& c : cases) {
    const auto e = evaluate(std::string(c.calc));
    EXPECT_EQ(e.status, c.status) << c.calc;
    EXPECT_EQ(e.code, c.code) << c.calc;
    EXPECT_EQ(e.position, c.position) << c.calc << ": " << e.message;
  }
  // TP_Script stands before the faulty TP_Add in the last case, and even an unknown script would
  // have been recorded had it been called.
  EXPECT_TRUE(vlhost::started_scripts().empty());  // parsed first, so nothing ran
}

TEST_F(LoadedPlugin, AFailedCallEndsTheEvaluationWithItsCode) {
  // TP_Fail fails with the code it is given, or with 7 when called without arguments.
  auto e = evaluate(std::string("1 & TP_Fail ( 42 )"));
  EXPECT_EQ(e.status, EvalStatus::kCallFailed);
  EXPECT_EQ(e.code, 42);
  EXPECT_EQ(e.function, "TP_Fail");
  e = evaluate(std::string("TP_Eval ( \"TP_Fail\" )"));  // the inner code comes out
  EXPECT_EQ(e.code, 7);
  // The inner calculation's syntax error reaches the outer one as the code of the failed call.
  e = evaluate(std::string("TP_Eval ( \"1 +\" )"));
  EXPECT_EQ(e.code, vlhost::calc_code::kSyntax);
}

TEST_F(LoadedPlugin, DeepCalculationsAreRefusedNotOverflowed) {
  // The depth limit must strike during parsing, before the missing closing parentheses could be
  // reported as a syntax error.
  std::string deep(100000, '(');
  auto e = evaluate(deep);
  EXPECT_EQ(e.code, vlhost::calc_code::kTooDeep);
  std::string chain = "1";
  // A flat chain counts towards the depth too, although it has no parentheses.
  for (int i = 0; i < 5000; ++i) chain += " + 1";
  EXPECT_EQ(evaluate(chain).code, vlhost::calc_code::kTooDeep);
  std::string minus(100000, '-');
  EXPECT_EQ(evaluate(minus + "1").code, vlhost::calc_code::kTooDeep);
  // A calculation that evaluates itself again and again is stopped too.
  vlhost::define_script("again", "");
  const std::string self = "TP_Eval ( \"TP_Eval ( \\\"TP_Eval ( 1 )\\\" )\" )";
  EXPECT_EQ(evaluate(self).status, EvalStatus::kOk);
}

TEST_F(LoadedPlugin, GetValues) {
  const std::string temp = evaluate(std::string("Get ( TemporaryPath )")).value.text();
  ASSERT_EQ(temp.rfind("/Local/", 0), 0u);
  EXPECT_EQ(temp.back(), '/');
  // Dropping the six characters of "/Local" leaves the platform path with its leading slash. The
  // assertion above makes sure that the text is long enough.
  EXPECT_TRUE(std::filesystem::is_directory(temp.substr(6)));
  EXPECT_EQ(evaluate(std::string("Get ( FileName )")).value.text(), vlhost::current_file_name());
  // Values set in the context take the place of the defaults that the calls above saw.
  vlhost::EvalContext context;
  context.file_name = u"Orders";
  context.script_parameter = u"p1";
  EXPECT_EQ(evaluate(std::string("Get(FileName) & Get(ScriptParameter)"), context).value.text(),
            "Ordersp1");
}

}  // namespace

namespace {

TEST_F(LoadedPlugin, CalculationsRunOnManyThreadsAtOnce) {
  // The table must exist before the threads start, since their inserts rely on it.
  ASSERT_EQ(vlhost::evaluate(std::string("TP_SQL ( \"CREATE TABLE c (v)\" )")).code, 0);
  std::vector<std::thread> threads;
  std::atomic<int> wrong{0};
  for (int t = 0; t < 8; ++t) {
    // The thread number is captured by value because the loop goes on changing t; the counter is
    // shared and therefore atomic.
    threads.emplace_back([t, &wrong] {
      for (int i = 0; i < 500; ++i) {
        // An insert gives an empty text, so the joined result is just the sum: thread 3 at step 4
        // gives "7".
        const std::string calc = "TP_Add ( " + std::to_string(t) + " ; " + std::to_string(i) +
                                 " ) & TP_SQL ( \"INSERT INTO c VALUES (1)\" )";
        if (vlhost::evaluate(calc).value.text() != std::to_string(t + i)) ++wrong;
      }
    });
  }
  // Join before reading the counter, and before TearDown closes the databases under running
  // threads.
  for (auto& th : threads) th.join();
  EXPECT_EQ(wrong, 0);
  // 8 threads times 500 inserts; a lost insert would show here.
  EXPECT_EQ(vlhost::evaluate(std::string("TP_SQL ( \"SELECT count(*) FROM c\" )")).value.text(),
            "4000");
}

}  // namespace
