#include "core/scripting/dialog_functions.h"

#include <gtest/gtest.h>

#include "core/scripting/platform_functions.h"
#include "core/scripting/system_command_functions.h"
#include "support/plugin_call.h"

using vltest::call;

namespace {

struct Case {
  const char* name;
  fmx_ExtPluginType function;
  std::vector<vltest::Arg> args;
};

std::vector<Case> shown_functions() {
  return {{"VL_FileSelect", VL_FileSelect, {"prompt", "/tmp"}},
          {"VL_FolderSelect", VL_FolderSelect, {"prompt"}},
          {"VL_FileSaveDialog", VL_FileSaveDialog, {"prompt", "/tmp", "name.txt"}},
          {"VL_DialogDisplay", VL_DialogDisplay, {"title", "message", "OK", "Cancel", "Other"}},
          {"VL_DialogProgress", VL_DialogProgress, {"title", "message", vltest::number(10)}},
          {"VL_DialogProgressUpdate", VL_DialogProgressUpdate, {vltest::number(-5), "text"}}};
}

}  // namespace

TEST(DialogFunctions, OnADesktopNothingIsShownOrChosen) {
  vltest::PluginSession desktop;
  for (const auto& [name, function, args] : shown_functions()) {
    SCOPED_TRACE(name);
    const auto outcome = call(function, 0, args);
    EXPECT_EQ(outcome.code, 0);
    EXPECT_EQ(outcome.last_error, 0);
    EXPECT_EQ(outcome.text, name == std::string("VL_DialogDisplay") ? "0" : "");
  }
  EXPECT_EQ(call(VL_FileOpen, 0, {"/etc/hostname"}).number, 0);
  const auto drive = call(VL_GetSystemDrive, 0);
  EXPECT_EQ(drive.code, 0);
  EXPECT_EQ(drive.text, "");
}

TEST(DialogFunctions, OnAServerTheyAreRefusedWithCodeThreeKeepingAnEarlierCode) {
  for (uint8_t server_type : {3, 4, 7}) {
    vltest::PluginSession server(vlhost::InitOptions{.application_type = server_type});
    for (const auto& [name, function, args] : shown_functions()) {
      SCOPED_TRACE(name);
      call(VL_GetMachineName, 950);  // clears the last error
      const auto refused = call(function, 0, args);
      EXPECT_EQ(refused.code, -1);
      EXPECT_EQ(refused.last_error, 3);
      EXPECT_EQ(refused.text, "");

      call(VL_ExecuteSystemCommand, 0, {"exit 4"});
      EXPECT_EQ(call(function, 0, args).last_error, 4);
    }
    // Opening a file and the system drive show nothing, so a server may ask.
    EXPECT_EQ(call(VL_FileOpen, 0, {"/etc/hostname"}).code, 0);
    EXPECT_EQ(call(VL_GetSystemDrive, 0).code, 0);
  }
}
