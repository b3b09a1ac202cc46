// Platform services through the built vlhost and libvelmora.so: preferences shared between
// processes, the clipboard within one, URLs handed to the opener, the machine's name.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "process/run_program.h"
#include "unit/platform/recording_opener.h"
#include "unit/platform/scoped_environment.h"

namespace {

// Runs vlhost with the expressions as its arguments and exactly the given environment;
// standard error is not looked at.
vltest_process::Outcome vlhost(const std::vector<std::string>& expressions,
                               const vltest_process::Environment& environment) {
  return vltest_process::vlhost(expressions, environment);
}

}  // namespace

TEST(PlatformE2E, PreferencesPersistAcrossProcesses) {
  TemporaryFolder config;
  // Every run gets the same configuration folder, which is how the processes share preferences and
  // why the user's own are left alone.
  const std::vector<std::string> env = {"XDG_CONFIG_HOME=" + config.path().string()};
  EXPECT_EQ(vlhost({"VL_PreferenceSet ( \"greeting\" ; \"hello ¶ world\" )",
                    "VL_PreferenceSet ( \"other\" ; \"x\" ; \"my.domain\" )"},
                   env)
                .out,
            "1\n1\n");
  // The last expression asks for "other" without its domain and gets an empty line: a key set in
  // one domain is not found in the default one.
  EXPECT_EQ(
      vlhost({"VL_PreferenceGet ( \"greeting\" )", "VL_PreferenceGet ( \"other\" ; \"my.domain\" )",
              "VL_PreferenceGet ( \"other\" )"},
             env)
          .out,
      "hello \n world\nx\n\n");
  // Reading a deleted preference is not an error, so the status stays 0.
  EXPECT_EQ(
      vlhost({"VL_PreferenceDelete ( \"greeting\" )", "VL_PreferenceGet ( \"greeting\" )"}, env)
          .status,
      0);
  // A new process confirms that the deletion reached storage and not just the memory of the run
  // that made it.
  EXPECT_EQ(vlhost({"VL_PreferenceGet ( \"greeting\" )"}, env).out, "\n");
}

TEST(PlatformE2E, ClipboardLivesWithinTheProcess) {
  const auto outcome =
      vlhost({"VL_ClipboardSetText ( \"copied\" ; \"public.text\" )",
              "VL_ClipboardGetText ( \"public.text\" )", "VL_ClipboardGetFile ( \"public.text\" )"},
             {});
  // The size 6 is the length of "copied", so the file form holds the same bytes as the text.
  EXPECT_EQ(outcome.out, "1\ncopied\ncontainer: public.text FILE 6\n");
  // A second process finds nothing, so the clipboard did not leave the first one.
  EXPECT_EQ(vlhost({"VL_ClipboardGetText ( \"public.text\" )"}, {}).out, "\n");
}

TEST(PlatformE2E, OpenURLHandsTheURLToTheOpenerAsOneArgument) {
  RecordingOpener opener;
  // This file would appear if a shell ever interpreted the URL, which tries ";", "$(...)" and
  // backticks in turn.
  const std::string marker = (opener.path() / "ran").string();
  const std::string url = "https://example.org/a b;touch " + marker + ";x=$(touch " + marker +
                          ")&y=`touch " + marker + "`";
  const auto outcome = vlhost({"VL_OpenURL ( \"" + url + "\" )", "VL_OpenURL ( \"no url\" )"},
                              {"VELMORA_URL_OPENER=" + opener.script_path().string()});
  // Text that is not a URL answers 0 as a normal result.
  EXPECT_EQ(outcome.out, "1\n0\n");
  // The blank in the URL would split it in two if it were not passed on as a single argument.
  EXPECT_EQ(opener.arguments(), std::vector<std::string>{url});
  EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST(PlatformE2E, MachineNameIsTheHostName) {
  char name[256] = {};
  // gethostname need not terminate a name it cuts short; the last byte, zeroed above and not
  // offered to it, does so.
  ASSERT_EQ(gethostname(name, sizeof name - 1), 0);
  EXPECT_EQ(vlhost({"VL_GetMachineName"}, {}).out, std::string(name) + "\n");
}
