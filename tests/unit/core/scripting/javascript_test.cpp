#include "core/scripting/javascript.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <vector>

namespace {

// Records what the script's globals were given; fails as told.
class FakeHost : public JavaScriptHost {
 public:
  enum class Failure { none, out_of_memory, other };
  Failure failure = Failure::none;
  std::vector<std::string> calls;

  int script_execute(const std::string& script, const std::string& file,
                     const std::string& parameter) override {
    calls.push_back("script " + script + "|" + file + "|" + parameter);
    fail();
    return 7;
  }
  std::string evaluate_calculation(const std::string& calculation) override {
    calls.push_back("calc " + calculation);
    fail();
    return "=" + calculation;
  }

 private:
  void fail() {
    if (failure == Failure::out_of_memory) throw std::bad_alloc();
    if (failure == Failure::other) throw std::runtime_error("host failure");
  }
};

TEST(EvaluateJavaScript, AnswersTheCompletionValueOrTheErrorText) {
  FakeHost host;
  struct Case {
    const char* script;
    const char* text;
  } cases[] = {
      {"1+2", "3"},
      {"", "undefined"},
      {"var x = 1;", "undefined"},
      {"'a' + 'b'", "ab"},
      {"throw new Error('boom')", "Error: boom"},
      {"throw 'plain'", "plain"},
      {"nope()", "ReferenceError: identifier 'nope' undefined"},
      {"1 +", "SyntaxError: parse error (line 1, end of input)"},
      // A value whose conversion throws is replaced by what it threw.
      {"({toString: function () { throw 'inner'; }})", "inner"},
      {"({toString: function () { throw 5; }})", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Evaluate_JavaScript(c.script, host), c.text) << c.script;
}

TEST(EvaluateJavaScript, EveryEvaluationStartsWithAFreshHeap) {
  FakeHost host;
  EXPECT_EQ(Evaluate_JavaScript("var kept = 1; kept", host), "1");
  EXPECT_EQ(Evaluate_JavaScript("typeof kept", host), "undefined");
}

TEST(EvaluateJavaScript, GlobalsReachTheHost) {
  FakeHost host;
  EXPECT_EQ(Evaluate_JavaScript("VL_ScriptExecute('Run', '', '') + 1", host), "8");
  EXPECT_EQ(Evaluate_JavaScript("VL_Evaluate_FileMaker_Calculation('1+1')", host), "=1+1");
  EXPECT_EQ(host.calls, (std::vector<std::string>{"script Run||", "calc 1+1"}));
  EXPECT_EQ(Evaluate_JavaScript("VL_ScriptExecute('a', 'b')", host),
            "TypeError: string required, found undefined (stack index 2)");
  EXPECT_EQ(Evaluate_JavaScript("VL_Evaluate_FileMaker_Calculation(1)", host),
            "TypeError: string required, found 1 (stack index 0)");
  EXPECT_EQ(host.calls.size(), 2u);
}

TEST(EvaluateJavaScript, TextOutsideTheBasicPlaneIsUtf8BothWays) {
  FakeHost host;
  const std::string grin = "\xF0\x9F\x98\x80";  // U+1F600
  EXPECT_EQ(Evaluate_JavaScript("'" + grin + "'", host), grin);
  EXPECT_EQ(Evaluate_JavaScript("'\\uD83D\\uDE00'", host), grin);
  EXPECT_EQ(Evaluate_JavaScript("'" + grin + "'.length", host), "2");
  Evaluate_JavaScript("VL_Evaluate_FileMaker_Calculation('\\uD83D\\uDE00 \xC3\xA9')", host);
  EXPECT_EQ(host.calls.back(), "calc " + grin + " \xC3\xA9");
}

TEST(EvaluateJavaScript, HostFailuresEndTheEvaluationWithTheirException) {
  for (const char* script : {
           "VL_Evaluate_FileMaker_Calculation('1')",
           // Catching the error in the script does not hide the failure; later calls fail
           // at once without reaching the host.
           "try { VL_ScriptExecute('a', 'b', 'c') } catch (e) {}"
           " VL_Evaluate_FileMaker_Calculation('2'); 'went on'",
       }) {
    FakeHost host;
    host.failure = FakeHost::Failure::out_of_memory;
    EXPECT_THROW(Evaluate_JavaScript(script, host), std::bad_alloc) << script;
    EXPECT_EQ(host.calls.size(), 1u);
    host.failure = FakeHost::Failure::other;
    EXPECT_THROW(Evaluate_JavaScript(script, host), std::runtime_error) << script;
  }
}

TEST(EvaluateJavaScript, AHeapOutOfMemoryFailsCleanly) {
  FakeHost host;
  const std::string script = "var a = []; for (var i = 0; i < 2000; i++) a.push('x' + i); a.length";
  EXPECT_EQ(Evaluate_JavaScript(script, host, 4 << 20), "2000");
  EXPECT_THROW(Evaluate_JavaScript(script, host, 0), std::bad_alloc);
  EXPECT_THROW(Evaluate_JavaScript("var s = 'x'; while (true) s = s + s;", host, 1 << 20),
               std::bad_alloc);
  // Every cap, whichever allocation it refuses, ends in the result or in bad_alloc.
  int completed = 0, out_of_memory = 0;
  for (std::size_t cap = 0; cap < (300u << 10); cap += 1531) {
    try {
      EXPECT_EQ(Evaluate_JavaScript(script, host, cap), "2000") << cap;
      ++completed;
    } catch (const std::bad_alloc&) {
      ++out_of_memory;
    }
  }
  EXPECT_GT(completed, 0);
  EXPECT_GT(out_of_memory, 0);
}

TEST(Utf8FromEngineText, JoinsSurrogatePairsAndKeepsEverythingElse) {
  EXPECT_EQ(utf8_from_engine_text("a\xED\xA0\xBD\xED\xB8\x80z"), "a\xF0\x9F\x98\x80z");
  EXPECT_EQ(utf8_from_engine_text("\xED\xA0\xBD"), "\xED\xA0\xBD");  // a lone high surrogate
  EXPECT_EQ(utf8_from_engine_text("\xED\xB8\x80\xED\xA0\xBD"), "\xED\xB8\x80\xED\xA0\xBD");
  EXPECT_EQ(utf8_from_engine_text("\xC3\xA9\xF0\x9F\x98\x80"), "\xC3\xA9\xF0\x9F\x98\x80");
}

}  // namespace
