#include "core/scripting/platform_functions.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "core/scripting/system_command_functions.h"
#include "platform/linux/preferences.h"
#include "unit/platform/scoped_environment.h"
#include "support/plugin_call.h"

using vltest::call;
using vltest::container;

namespace {

class PreferenceFunctions : public testing::Test {
 protected:
  TemporaryFolder config_home;
  ScopedEnvironment xdg{"XDG_CONFIG_HOME", config_home.path().string()};
};

}  // namespace

TEST_F(PreferenceFunctions, SetReadAndDeleteInTheDefaultAndAGivenDomain) {
  EXPECT_EQ(call(VL_PreferenceSet, 160, {"colour", "blue"}).number, 1);
  EXPECT_EQ(call(VL_PreferenceSet, 160, {"size", "12"}).number, 1);
  EXPECT_EQ(call(VL_PreferenceSet, 160, {"colour", "red", "other.domain"}).number, 1);
  EXPECT_EQ(call(VL_Preference, 161, {"colour"}).text, "blue");
  EXPECT_EQ(call(VL_Preference, 161, {"size"}).text, "12");
  EXPECT_EQ(call(VL_Preference, 161, {"colour", "other.domain"}).text, "red");
  EXPECT_TRUE(std::filesystem::exists(config_home.path() / "velmora" /
                                      "com.orvind.velmora.plugin-user.prefs"));

  const auto deleted = call(VL_Preference, 162, {"colour"});
  EXPECT_EQ(deleted.code, 0);
  EXPECT_EQ(call(VL_Preference, 161, {"colour"}).text, "");
  EXPECT_EQ(call(VL_Preference, 161, {"size"}).text, "12");
  EXPECT_EQ(call(VL_Preference, 161, {"colour", "other.domain"}).text, "red");
  // An empty domain given is a domain of its own, not the default.
  EXPECT_EQ(call(VL_Preference, 161, {"size", ""}).text, "");
}

TEST_F(PreferenceFunctions, AnUnwritableFolderIsAnErrorNotSuccess) {
  std::filesystem::create_directories(config_home.path() / "velmora");
  std::filesystem::create_directory(
      config_home.path() / "velmora" /
      "com.orvind.velmora.plugin-user.prefs.tmp");  // blocks the write
  const auto set = call(VL_PreferenceSet, 160, {"k", "v"});
  EXPECT_EQ(set.code, -1);
  EXPECT_EQ(set.last_error, EISDIR);
  EXPECT_EQ(call(VL_Preference, 161, {"k"}).text, "");
}

TEST(ClipboardFunctions, TextAndFilesByType) {
  EXPECT_EQ(call(VL_ClipboardSetText, 106, {"Grüße", "public.text"}).number, 1);
  EXPECT_EQ(call(VL_ClipboardGetText, 105, {"public.text"}).text, "Grüße");
  EXPECT_EQ(call(VL_ClipboardGetText, 105, {"other"}).text, "");

  // A file named after the type when no name is given.
  const auto by_type = call(VL_ClipboardGetFile, 135, {"public.text"});
  EXPECT_EQ(by_type.code, 0);
  EXPECT_EQ(by_type.file_name, "public.text");
  EXPECT_EQ(by_type.streams.back(), (vltest::Stream{"FILE", "Grüße"}));
  EXPECT_EQ(call(VL_ClipboardGetFile, 135, {"public.text", "note.txt"}).file_name, "note.txt");

  // A container's bytes, or a text's.
  const auto placed = call(
      VL_ClipboardSetFile, 136,
      {container({{"FNAM", "a.bin"}, {"FILE", std::string("\x00\xff", 2)}}), "com.example.bin"});
  EXPECT_EQ(placed.number, 1);
  EXPECT_EQ(call(VL_ClipboardGetFile, 135, {"com.example.bin"}).streams.back().bytes,
            std::string("\x00\xff", 2));
  EXPECT_EQ(call(VL_ClipboardSetFile, 136, {"plain text", "com.example.bin"}).number, 1);
  EXPECT_EQ(call(VL_ClipboardGetText, 105, {"com.example.bin"}).text, "plain text");

  // An empty type places nothing.
  const auto refused = call(VL_ClipboardSetFile, 136, {"ignored", ""});
  EXPECT_EQ(refused.code, 0);
  EXPECT_EQ(refused.number, 0);
  EXPECT_EQ(call(VL_ClipboardGetText, 105, {""}).text, "");
  EXPECT_EQ(call(VL_ClipboardGetText, 105, {"com.example.bin"}).text, "plain text");
}

TEST(ClipboardFunctions, FormatsAnswerEmptyTextWithoutTouchingTheLastError) {
  call(VL_ExecuteSystemCommand, 0, {"exit 4"});
  const auto formats = call(VL_ClipboardFormats, 0);
  EXPECT_EQ(formats.code, 0);
  EXPECT_EQ(formats.text, "");
  EXPECT_EQ(formats.last_error, 4);
}

TEST(PlatformFunctions, OpenURLAnswersZeroForTextThatIsNoURLOrWithoutAnOpener) {
  ScopedEnvironment opener("VELMORA_URL_OPENER", "/nonexistent/opener");
  EXPECT_EQ(call(VL_OpenURL, 124, {"not a url"}).number, 0);
  const auto missing = call(VL_OpenURL, 124, {"https://example.org"});
  EXPECT_EQ(missing.code, 0);
  EXPECT_EQ(missing.number, 0);
}

TEST(PlatformFunctions, MachineNameIsTheHostName) {
  char name[256] = {};
  ASSERT_EQ(gethostname(name, sizeof name - 1), 0);
  EXPECT_EQ(call(VL_GetMachineName, 950).text, name);
}

TEST(SystemCommandFunction, OutputErrorsAndTimeOut) {
  EXPECT_EQ(call(VL_ExecuteSystemCommand, 0, {"printf 'a\\nb\\n'"}).text, "a\nb\n");
  const auto empty = call(VL_ExecuteSystemCommand, 0, {});
  EXPECT_EQ(empty.code, 0);
  EXPECT_EQ(empty.text, "");

  const auto failed = call(VL_ExecuteSystemCommand, 0, {"echo some; exit 3"});
  EXPECT_EQ(failed.code, -1);
  EXPECT_EQ(failed.last_error, 3);
  EXPECT_EQ(failed.text, "");

  const auto timed_out = call(VL_ExecuteSystemCommand, 0, {"sleep 100", vltest::number(200)});
  EXPECT_EQ(timed_out.code, -1);
  EXPECT_EQ(timed_out.last_error, 12000);

  const auto not_utf8 = call(VL_ExecuteSystemCommand, 0, {"printf '\\377'"});
  EXPECT_EQ(not_utf8.last_error, 10100);
}
