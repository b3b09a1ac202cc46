#include "core/scripting/system_command.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <thread>

#include "core/errors.h"
#include "unit/platform/scoped_environment.h"

namespace {

// The code the command fails with; 0 when it succeeds (output then in `output`).
int run(const std::string& command, int64_t timeout_ms, std::string* output = nullptr) {
  try {
    const std::string text = SystemCommand::run_with_popen(command, timeout_ms);
    if (output) *output = text;
    return 0;
  } catch (const VLPlugin_Exception& e) {
    return e.code();
  }
}

// Processes of the group that are still running (zombies waiting for init do not count).
std::vector<int> live_members(pid_t group) {
  std::vector<int> members;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    const auto close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(line.substr(close + 2));
    char state;
    int parent, process_group;
    fields >> state >> parent >> process_group;
    if (process_group == group && state != 'Z')
      members.push_back(std::stoi(entry.path().filename().string()));
  }
  return members;
}

}  // namespace

TEST(SystemCommand, OutputAndExitStatus) {
  std::string output = "untouched";
  EXPECT_EQ(run("", -1, &output), 0);
  EXPECT_EQ(output, "");
  EXPECT_EQ(run("printf 'one\\ntwo\\n'", -1, &output), 0);
  EXPECT_EQ(output, "one\ntwo\n");
  EXPECT_EQ(run("head -c 100000 /dev/zero | tr '\\0' a", 5000, &output), 0);
  EXPECT_EQ(output, std::string(100000, 'a'));
  // The default waits for the command however long it takes.
  EXPECT_EQ(run("sleep 0.3; echo done", -1, &output), 0);
  EXPECT_EQ(output, "done\n");
  // A time-out too long for poll's milliseconds still bounds the wait for a command that
  // closed its output first.
  EXPECT_EQ(run("exec >&-; sleep 0.2", INT64_MAX), 0);

  output = "untouched";
  EXPECT_EQ(run("echo printed; exit 3", -1, &output), 3);
  EXPECT_EQ(output, "untouched");
  EXPECT_EQ(run("kill -TERM $$", -1), SIGTERM);  // ended by a signal: the raw wait status
  EXPECT_EQ(run("no-such-command-here 2>/dev/null", -1), 127);
}

TEST(SystemCommand, TimeOutKillsTheWholeGroupPromptly) {
  TemporaryFolder folder;
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(run("sleep 100", 200), vl_code::kCommandTimedOut);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(900));

  // A shell with a child in the background and one in the foreground: all of the group goes.
  const auto pid_file = folder.path() / "group";
  const auto command = "echo $$ > " + pid_file.string() + "; sleep 100 & sleep 100";
  EXPECT_EQ(run(command, 200), vl_code::kCommandTimedOut);
  std::ifstream in(pid_file);
  pid_t group = 0;
  ASSERT_TRUE(in >> group);
  for (int i = 0; i < 100 && !live_members(group).empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(live_members(group).empty());
}

TEST(SystemCommand, TimeOutAlsoBoundsCommandsThatCloseTheirOutputOrHoldItOpen) {
  for (const char* command :
       {"exec >&-; sleep 100", "sleep 100 & echo started", "echo x; sleep 100"}) {
    SCOPED_TRACE(command);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(run(command, 200), vl_code::kCommandTimedOut);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(900));
  }
  // A time-out of 0 fails unless the command is done at once.
  EXPECT_EQ(run("sleep 1", 0), vl_code::kCommandTimedOut);
}

// The command's standard input is /dev/null, not the host's: `cat` reads nothing of what
// the host's input holds.
TEST(SystemCommand, TheCommandReadsNothingOfTheHostsInput) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ASSERT_EQ(::write(ends[1], "host input", 10), 10);
  ::close(ends[1]);
  const int saved = ::dup(STDIN_FILENO);
  ASSERT_GE(saved, 0);
  ::dup2(ends[0], STDIN_FILENO);
  ::close(ends[0]);
  std::string output = "untouched";
  const int code = run("cat", 5000, &output);
  ::dup2(saved, STDIN_FILENO);
  ::close(saved);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(output, "");
}
