#include <gtest/gtest.h>

#include "core/host_bridge.h"
#include "core/scripting/host_scripts.h"
#include "core/scripting/script_functions.h"
#include "support/plugin_call.h"
#include "vlhost/environment.h"
#include "vlhost/fault_injection.h"
#include "vlhost/scripts.h"

namespace {

using vltest::call;

class ScriptExecute : public ::testing::Test {
 protected:
  void SetUp() override {
    vlhost::clear_scripts();
    vlhost::define_script("Known");
  }
  void TearDown() override {
    vlhost::clear_scripts();
    vlhost::clear_call_failure();
  }
  vltest::PluginSession session_;
};

TEST_F(ScriptExecute, PassesAParameterOnlyWithThreeArguments) {
  struct Case {
    std::vector<vltest::Arg> args;
    std::string file;
    std::string parameter;
    int answer = 0;
  } cases[] = {
      {{"Known"}, vlhost::current_file_name(), ""},
      {{"Known", ""}, vlhost::current_file_name(), ""},
      {{"Known", "Other"}, "Other", "", vlhost::kFileMissing},  // the host has no such file
      {{"Known", "", "p \xC3\xA9"}, vlhost::current_file_name(), "p \xC3\xA9"},
  };
  for (auto& c : cases) {
    vlhost::clear_scripts();
    vlhost::define_script("Known");
    auto r = call(VL_ScriptExecute, 150, c.args);
    EXPECT_EQ(r.code, c.answer ? -1 : 0);
    EXPECT_EQ(r.number, c.answer);
    auto runs = vlhost::started_scripts();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].script, "Known");
    EXPECT_EQ(runs[0].file, c.file);
    EXPECT_EQ(runs[0].control, 3);
    EXPECT_EQ(runs[0].parameter, c.parameter);
  }
}

TEST_F(ScriptExecute, AScriptThatCannotStartAnswersTheHostCode) {
  auto r = call(VL_ScriptExecute, 150, {"Unknown"});
  EXPECT_EQ(r.code, -1);
  EXPECT_EQ(r.number, vlhost::kUnknownScript);
  EXPECT_EQ(r.last_error, vlhost::kUnknownScript);
}

TEST_F(ScriptExecute, HostFailuresBecomeTheScriptsCode) {
  auto environment = current_environment();
  auto name = make_text("Known");
  auto empty = make_text("");
  auto parameter = text_value(*empty);
  vlhost::fail_nth_call("FM_ExprEnv_Evaluate", 1, fmx::kStatusNoMemory);
  EXPECT_EQ(ExecuteScript(*name, *empty, *parameter, *environment), 7);
  vlhost::fail_nth_call("FM_ExprEnv_Evaluate", 1, fmx::kStatusFailure);
  EXPECT_EQ(ExecuteScript(*name, *empty, *parameter, *environment), -1);
  EXPECT_TRUE(vlhost::started_scripts().empty());
  EXPECT_EQ(ExecuteScript(*name, *empty, *parameter, *environment), 0);
}

TEST(HostSettings, TemporaryFolderAndAbortState) {
  vltest::PluginSession session;
  auto environment = current_environment();
  const std::string host_path = vlhost::temporary_path();
  EXPECT_EQ(GetFileMakerTemporaryDirectory(*environment),
            host_path.substr(host_path.find('/', 1)));
  vlhost::set_allow_abort(true);
  EXPECT_TRUE(AllowUserAbort(*environment));
  vlhost::set_allow_abort(false);
  EXPECT_FALSE(AllowUserAbort(*environment));
}

TEST(PosixPathFromHostPath, DropsTheVolume) {
  EXPECT_EQ(posix_path_from_host_path("/Macintosh HD/Users/u/tmp/"), "/Users/u/tmp/");
  EXPECT_EQ(posix_path_from_host_path("/Local/tmp/vlhost-1/"), "/tmp/vlhost-1/");
  EXPECT_EQ(posix_path_from_host_path("/Volume"), "");
  EXPECT_EQ(posix_path_from_host_path("/"), "");
  EXPECT_EQ(posix_path_from_host_path(""), "");
}

}  // namespace
