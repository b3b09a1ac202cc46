#include "core/scripting/javascript_functions.h"

#include <gtest/gtest.h>

#include "support/plugin_call.h"
#include "vlhost/environment.h"
#include "vlhost/fault_injection.h"
#include "vlhost/scripts.h"

namespace {

using vltest::call;

class EvaluateJavaScriptFunction : public ::testing::Test {
 protected:
  void SetUp() override { vlhost::clear_scripts(); }
  void TearDown() override {
    vlhost::clear_scripts();
    vlhost::clear_call_failure();
  }
  static vltest::Result js(const std::string& script) {
    return call(VL_EvaluateJavaScript, 600, {vltest::text(script)});
  }
  vltest::PluginSession session_;
};

TEST_F(EvaluateJavaScriptFunction, ScriptErrorsAreTextWithCodeZero) {
  struct Case {
    std::string script;
    std::string text;
  } cases[] = {
      {"1+2", "3"},
      {"", "undefined"},
      {"throw new TypeError('no')", "TypeError: no"},
      {"VL_ScriptExecute('a', 'b')", "TypeError: string required, found undefined (stack index 2)"},
      {"'\\uD83D\\uDE00' + '\xC3\xA9'", "\xF0\x9F\x98\x80\xC3\xA9"},
  };
  for (const auto& c : cases) {
    auto r = js(c.script);
    EXPECT_EQ(r.code, 0) << c.script;
    EXPECT_EQ(r.last_error, 0) << c.script;
    EXPECT_EQ(r.text, c.text) << c.script;
  }
  EXPECT_EQ(call(VL_EvaluateJavaScript, 600).text, "undefined");
}

TEST_F(EvaluateJavaScriptFunction, StartsHostScriptsAlwaysWithAParameter) {
  vlhost::define_script("Run \xC3\xA9");
  EXPECT_EQ(js("VL_ScriptExecute('Run \xC3\xA9', '', '')").text, "0");
  EXPECT_EQ(js("VL_ScriptExecute('Missing', 'File', 'p')").text,
            std::to_string(vlhost::kFileMissing));  // the host has no file of that name
  auto runs = vlhost::started_scripts();
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].script, "Run \xC3\xA9");
  EXPECT_EQ(runs[0].file, vlhost::current_file_name());
  EXPECT_EQ(runs[0].parameter, "");
  EXPECT_EQ(runs[1].file, "File");
  EXPECT_EQ(runs[1].parameter, "p");
}

TEST_F(EvaluateJavaScriptFunction, EvaluatesHostCalculations) {
  EXPECT_EQ(js("VL_Evaluate_FileMaker_Calculation('1 + 2') * 2").text, "6");
  EXPECT_EQ(js("VL_Evaluate_FileMaker_Calculation('\"\\uD83D\\uDE00\"')").text,
            "\xF0\x9F\x98\x80");
  // Re-entrant: the calculation calls the plug-in again.
  EXPECT_EQ(js("VL_Evaluate_FileMaker_Calculation('VL_EvaluateJavaScript ( \"2*3\" )')").text,
            "6");
  // A calculation the host cannot evaluate gives the text it left, not an error.
  auto r = js("typeof VL_Evaluate_FileMaker_Calculation('1 +')");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.text, "string");
}

TEST_F(EvaluateJavaScriptFunction, AHostFailureInsideTheScriptFailsTheCall) {
  for (const char* script :
       {"VL_Evaluate_FileMaker_Calculation('1')",
        "try { VL_Evaluate_FileMaker_Calculation('1') } catch (e) { 'hidden' }"}) {
    vlhost::fail_nth_call("FM_ExprEnv_Evaluate", 1, fmx::kStatusNoMemory);
    auto r = js(script);
    EXPECT_EQ(r.code, -1) << script;
    EXPECT_EQ(r.last_error, 7) << script;
    vlhost::fail_nth_call("FM_ExprEnv_Evaluate", 1, fmx::kStatusFailure);
    r = js(script);
    EXPECT_EQ(r.code, -1) << script;
    EXPECT_EQ(r.last_error, -1) << script;
  }
  // The host and the plug-in go on.
  EXPECT_EQ(js("VL_Evaluate_FileMaker_Calculation('40 + 2')").text, "42");
}

// A nested calculation's error is not the script's: the call answers what the script gives,
// while the last error inside the nested chain is the nested call's.
TEST_F(EvaluateJavaScriptFunction, ANestedCalculationsErrorIsNotTheCallsError) {
  auto r = js("VL_Evaluate_FileMaker_Calculation('VL_FileReadText ( \"/nonexistent\" )'); 'finished'");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.last_error, 0);
  EXPECT_EQ(r.text, "finished");
  r = js("VL_Evaluate_FileMaker_Calculation('VL_FileReadText ( \"/nonexistent\" )');"
         "VL_Evaluate_FileMaker_Calculation('VL_GetLastError')");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.text, "2");
  // The script's own failure is still the call's.
  vlhost::fail_nth_call("FM_ExprEnv_Evaluate", 2, fmx::kStatusNoMemory);
  r = js("VL_Evaluate_FileMaker_Calculation('VL_FileReadText ( \"/nonexistent\" )');"
         "VL_Evaluate_FileMaker_Calculation('1')");
  EXPECT_EQ(r.code, -1);
  EXPECT_EQ(r.last_error, 7);
}

// The heap is capped: a script that keeps doubling a string fails, the process goes on.
TEST_F(EvaluateJavaScriptFunction, ARunawayScriptRunsOutOfItsOwnHeap) {
  auto r = js("var s = 'x'; for (;;) s = s + s;");
  EXPECT_EQ(r.code, -1);
  EXPECT_EQ(r.last_error, 7);
  EXPECT_EQ(js("1 + 1").text, "2");
}

}  // namespace
