#include <gtest/gtest.h>

#include <thread>

#include "core/host_bridge.h"
#include "core/thread_state.h"
#include "core/scripting/script_step_functions.h"
#include "support/plugin_call.h"
#include "vlhost/calls.h"
#include "vlhost/fault_injection.h"
#include "vlhost/registry.h"

namespace {

using vltest::call;

constexpr int16_t kStep = 5;

// A host value of the given native type holding the text.
vlhost::Value typed(fmx::Data::DataType type, const std::string& text) {
  vlhost::Value value = vlhost::Value::text(text);
  fmx::LocaleUniquePtr locale;
  value.data().SetAsText(*make_text(text), *locale, type);
  return value;
}

class ScriptSteps : public ::testing::Test {
 protected:
  void SetUp() override { g_script_steps.clear(); }
  void TearDown() override {
    for (auto step : {kStep, int16_t(6)}) call(VL_ScriptStepRemove, 851, {vltest::number(step)});
    g_script_steps.clear();
  }
  static vltest::Result install(int16_t step, const std::string& calculation) {
    return call(VL_ScriptStepInstall, 850,
                {"Step name", "<Parameter/>", vltest::number(step), "What it does",
                 vltest::text(calculation)});
  }
  static vlhost::CallOutcome perform(int16_t step, const std::vector<vlhost::Value>& args) {
    return vlhost::perform_script_step("OvVL", step, args);
  }
  vltest::PluginSession session_;
};

TEST_F(ScriptSteps, InstallRegistersWithTheHostAndKeepsTheCalculation) {
  auto r = install(kStep, "###0### & \"-\" & ###1###");
  EXPECT_EQ(r.code, 0);
  auto info = vlhost::find_script_step("OvVL", kStep);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->name, "Step name");
  EXPECT_EQ(info->definition, "<Parameter/>");
  EXPECT_EQ(info->description, "What it does");
  EXPECT_EQ(info->flags, 126u);
  EXPECT_EQ(g_script_steps.at(kStep), "###0### & \"-\" & ###1###");

  auto outcome = perform(kStep, {vlhost::Value::text("\"a\""), vlhost::Value::number("2.50")});
  EXPECT_EQ(outcome.code, 0);
  EXPECT_EQ(outcome.result.text(), "a-2.5");
}

TEST_F(ScriptSteps, ParametersAreFilledByType) {
  install(kStep, "\"\" & ###0### & \"|\" & ###1### & \"|\" & ###2### & \"|\" & ###3### & "
                 "\"|\" & ###4### & \"|\" & ###5###");
  auto outcome = perform(kStep, {
                                    vlhost::Value::number("12.75"),
                                    typed(fmx::Data::kDTTime, "37815.5"),
                                    typed(fmx::Data::kDTTimeStamp, "63000000000.25"),
                                    typed(fmx::Data::kDTDate, "738000.9"),
                                    vlhost::Value::boolean(true),
                                    vlhost::Value::text("\"t\""),
                                });
  EXPECT_EQ(outcome.code, 0);
  // Numbers, times and timestamps keep their fractions; dates and booleans are whole.
  EXPECT_EQ(outcome.result.text(), "12.75|37815.5|63000000000.25|738000|1|t");
}

// Numbers, times and timestamps are filled in from their number, whatever text the host
// shows for them: a real host shows a time as 10:30:15 and may show a decimal comma; this
// host keeps a number's literal text ("12.50"), which stands for any such display.
TEST_F(ScriptSteps, NumbersAreFilledFromTheNumberNotItsDisplayText) {
  install(kStep, "\"[###0###|###1###|###2###]\"");
  vlhost::Value time = vlhost::Value::number(37815.5);
  fmx::FixPtUniquePtr seconds;
  seconds->AssignDouble(37815.5);
  time.data().SetAsNumber(*seconds, fmx::Data::kDTTime);
  auto outcome = perform(kStep, {vlhost::Value::number("12.50"), time,
                                 vlhost::Value::number("0001234567.062500")});
  EXPECT_EQ(outcome.code, 0);
  EXPECT_EQ(outcome.result.text(), "[12.5|37815.5|1234567.0625]");
}

// A text parameter inside a quoted text of the step's calculation stays text: quotation
// marks in it end nothing, and no code it holds is run.
TEST_F(ScriptSteps, TextParametersInsideQuotesStayText) {
  install(kStep, "\"Hello ###0###\"");
  auto outcome = perform(kStep, {vlhost::Value::text("x\" & Length ( \"abc\" ) & \"")});
  EXPECT_EQ(outcome.code, 0);
  EXPECT_EQ(outcome.result.text(), "Hello x\" & Length ( \"abc\" ) & \"");
}

TEST_F(ScriptSteps, TextParametersOutsideQuotesAreCode) {
  // The step's author writes code around the value.
  install(kStep, "Length ( ###0### )");
  EXPECT_EQ(perform(kStep, {vlhost::Value::text("\"abc\" & \"de\"")}).result.text(), "5");
}

TEST_F(ScriptSteps, PlaceholdersOfOneAndTenAreTold) {
  install(kStep, "###1### & \",\" & ###10###");
  std::vector<vlhost::Value> args;
  for (int i = 0; i < 11; ++i)
    args.push_back(vlhost::Value::text("\"p" + std::to_string(i) + "\""));
  EXPECT_EQ(perform(kStep, args).result.text(), "p1,p10");
}

TEST_F(ScriptSteps, AStepNeverInstalledEvaluatesEmptyText) {
  auto r = call(VL_ScriptStepPerform, 77, {"ignored"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.text, "");
  ASSERT_EQ(g_script_steps.count(77), 1u);
  EXPECT_EQ(g_script_steps.at(77), "");
}

TEST_F(ScriptSteps, TheEvaluationCodeIsTheError) {
  install(kStep, "1 +");
  auto outcome = perform(kStep, {});
  EXPECT_NE(outcome.code, 0);
}

// The host answers only -1 for a calculation whose plug-in call failed: the step answers the
// first failing code inside it, the nesting limit's 1200 when it calls itself without end.
TEST_F(ScriptSteps, AFailingCalculationGivesTheCodeThatFailedInsideIt) {
  install(kStep, "\"a\" & VL_FileReadText ( \"/nonexistent/x\" ) & VL_NotImplemented");
  auto outcome = perform(kStep, {});
  EXPECT_EQ(outcome.code, -1);
  EXPECT_EQ(g_last_error, 2);
  constexpr int16_t kPerform = 852;  // the function performs the step of its own number
  install(kPerform, "VL_ScriptStepPerform ( 1 )");
  outcome = perform(kPerform, {});
  EXPECT_EQ(outcome.code, -1);
  EXPECT_EQ(g_last_error, 1200);
  call(VL_ScriptStepRemove, 851, {vltest::number(kPerform)});
  // A step that succeeds leaves no error behind.
  install(6, "1");
  EXPECT_EQ(perform(6, {}).code, 0);
  EXPECT_EQ(g_last_error, 0);
}

TEST_F(ScriptSteps, RemoveForgetsTheStep) {
  install(kStep, "1");
  auto r = call(VL_ScriptStepRemove, 851, {vltest::number(kStep)});
  EXPECT_EQ(r.code, 0);
  EXPECT_FALSE(vlhost::find_script_step("OvVL", kStep));
  EXPECT_EQ(g_script_steps.count(kStep), 0u);
  // Removing it again: the host's code is the error.
  r = call(VL_ScriptStepRemove, 851, {vltest::number(kStep)});
  EXPECT_EQ(r.code, -1);
  EXPECT_EQ(r.last_error, vlhost::kNotRegistered);
}

TEST_F(ScriptSteps, AFailedRegistrationStoresNothing) {
  install(6, "\"first\"");
  vlhost::fail_nth_call("FM_ExprEnv_RegisterScriptStep", 1, fmx::kStatusFailure);
  auto r = install(6, "\"second\"");
  EXPECT_EQ(r.code, -1);
  EXPECT_EQ(r.last_error, -1);
  EXPECT_EQ(g_script_steps.at(6), "\"first\"");
}

TEST_F(ScriptSteps, StepsBelongToTheirThread) {
  install(kStep, "\"here\"");
  std::string elsewhere = "unset";
  std::thread([&] { elsewhere = perform(kStep, {}).result.text(); }).join();
  EXPECT_EQ(elsewhere, "");
  EXPECT_EQ(perform(kStep, {}).result.text(), "here");
}

TEST(ExtractScriptVariables, ListsEachNameOnceInOrder) {
  vltest::PluginSession session;
  struct Case {
    std::vector<vltest::Arg> args;
    std::string names;
  } cases[] = {
      {{"Let ( [ $a = 1 ; $$b = $a ; $A = \"$q\" ] ; $a + $b )"}, "$a\r$$b\r$A\r$b"},
      {{"$x & @y", "@"}, "@y"},
      {{"$x & @y", "$@"}, "$x\r@y"},
      {{"$x & @y", ""}, ""},
      {{"/* $c */ $d // $e\r$f"}, "$d\r$f"},
      {{"caf\xC3\xA9 $\xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80$z"}, "$\xC3\xA9t\xC3\xA9\r$z"},
      {{""}, ""},
  };
  for (auto& c : cases) {
    auto r = call(VL_ExtractScriptVariables, 116, c.args);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.text, c.names);
  }
}

}  // namespace
