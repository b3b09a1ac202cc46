// Platform services through the built vlhost and libvelmora.so: preferences shared between
// processes, the clipboard within one, URLs handed to the opener, the machine's name.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "unit/platform/recording_opener.h"
#include "unit/platform/scoped_environment.h"

namespace {

struct Outcome {
  int status = -1;
  std::string out;
};

// Runs vlhost with the expressions as its arguments (no shell in between) and the given
// environment; standard error is dropped.
Outcome vlhost(const std::vector<std::string>& expressions,
               const std::vector<std::string>& environment) {
  std::vector<std::string> arguments = {std::string(VL_BUILD_DIR) + "/bin/vlhost"};
  arguments.insert(arguments.end(), expressions.begin(), expressions.end());
  std::vector<char*> argv, envp;
  for (auto& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env = environment;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(ends[1]);
  Outcome outcome;
  if (spawned != 0) {
    close(ends[0]);
    return outcome;
  }
  char buffer[4096];
  for (ssize_t n; (n = read(ends[0], buffer, sizeof buffer)) > 0;) outcome.out.append(buffer, n);
  close(ends[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

}  // namespace

TEST(PlatformE2E, PreferencesPersistAcrossProcesses) {
  TemporaryFolder config;
  const std::vector<std::string> env = {"XDG_CONFIG_HOME=" + config.path().string()};
  EXPECT_EQ(vlhost({"VL_PreferenceSet ( \"greeting\" ; \"hello ¶ world\" )",
                    "VL_PreferenceSet ( \"other\" ; \"x\" ; \"my.domain\" )"},
                   env)
                .out,
            "1\n1\n");
  EXPECT_EQ(
      vlhost({"VL_PreferenceGet ( \"greeting\" )", "VL_PreferenceGet ( \"other\" ; \"my.domain\" )",
              "VL_PreferenceGet ( \"other\" )"},
             env)
          .out,
      "hello \n world\nx\n\n");
  EXPECT_EQ(
      vlhost({"VL_PreferenceDelete ( \"greeting\" )", "VL_PreferenceGet ( \"greeting\" )"}, env)
          .status,
      0);
  EXPECT_EQ(vlhost({"VL_PreferenceGet ( \"greeting\" )"}, env).out, "\n");
}

TEST(PlatformE2E, ClipboardLivesWithinTheProcess) {
  const auto outcome =
      vlhost({"VL_ClipboardSetText ( \"copied\" ; \"public.text\" )",
              "VL_ClipboardGetText ( \"public.text\" )", "VL_ClipboardGetFile ( \"public.text\" )"},
             {});
  EXPECT_EQ(outcome.out, "1\ncopied\ncontainer: public.text FILE 6\n");
  EXPECT_EQ(vlhost({"VL_ClipboardGetText ( \"public.text\" )"}, {}).out, "\n");
}

TEST(PlatformE2E, OpenURLHandsTheURLToTheOpenerAsOneArgument) {
  RecordingOpener opener;
  const std::string marker = (opener.path() / "ran").string();
  const std::string url = "https://example.org/a b;touch " + marker + ";x=$(touch " + marker +
                          ")&y=`touch " + marker + "`";
  const auto outcome = vlhost({"VL_OpenURL ( \"" + url + "\" )", "VL_OpenURL ( \"no url\" )"},
                              {"VELMORA_URL_OPENER=" + opener.script_path().string()});
  EXPECT_EQ(outcome.out, "1\n0\n");
  EXPECT_EQ(opener.arguments(), std::vector<std::string>{url});
  EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST(PlatformE2E, MachineNameIsTheHostName) {
  char name[256] = {};
  ASSERT_EQ(gethostname(name, sizeof name - 1), 0);
  EXPECT_EQ(vlhost({"VL_GetMachineName"}, {}).out, std::string(name) + "\n");
}
