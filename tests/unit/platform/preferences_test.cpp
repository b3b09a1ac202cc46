/*
 * Tests preferences on disk: values, the names and place of the domain files, and what happens
 * when several writers meet or one dies. Each test works in a temporary configuration folder
 * reached through the environment, and several read the files directly as well as through the
 * functions. The concurrent test starts processes and threads on one domain and counts the keys
 * afterwards. The last test kills a writer at different moments and checks that what it left is
 * complete and can be added to.
 */
#include "platform/linux/preferences.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/linux/preference_format.h"
#include "scoped_environment.h"

namespace {

class Preferences : public testing::Test {
 protected:
  TemporaryFolder config_home;
  ScopedEnvironment xdg{"XDG_CONFIG_HOME", config_home.path().string()};

  std::filesystem::path domain_file(const std::string& domain) const {
    return config_home.path() / "velmora" / DomainFileName(domain);
  }
  // Reads the raw bytes. A file that cannot be opened gives empty text too, so a caller that has
  // to tell an absent file from an empty one checks for existence itself.
  std::string file_text(const std::string& domain) const {
    std::ifstream in(domain_file(domain), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
};

// The writer's number keeps the keys of different writers apart: writer 3 at step 17 sets w3-k17.
std::string key_name(int writer, int i) {
  return "w" + std::to_string(writer) + "-k" + std::to_string(i);
}

// Results are not checked here; a lost write shows later as a missing key.
void set_keys(int writer, int count, const std::string& domain) {
  for (int i = 0; i < count; ++i) SetPreference(key_name(writer, i), std::to_string(i), domain);
}

}  // namespace

TEST_F(Preferences, SetReadDeleteAndKeepOtherKeysAndDomains) {
  EXPECT_EQ(GetPreference("colour", "d"), "");
  EXPECT_TRUE(SetPreference("colour", "blue", "d"));
  EXPECT_TRUE(SetPreference("size", "12", "d"));
  EXPECT_TRUE(SetPreference("colour", "red", "other"));
  EXPECT_TRUE(SetPreference("colour", "green", "d"));  // replaces
  EXPECT_EQ(GetPreference("colour", "d"), "green");
  EXPECT_EQ(GetPreference("size", "d"), "12");
  EXPECT_EQ(GetPreference("colour", "other"), "red");

  DeletePreference("colour", "d");
  EXPECT_EQ(GetPreference("colour", "d"), "");
  EXPECT_EQ(GetPreference("size", "d"), "12");
  EXPECT_EQ(GetPreference("colour", "other"), "red");

  // Deleting from a domain that does not exist stores it empty.
  DeletePreference("anything", "new domain");
  EXPECT_TRUE(std::filesystem::exists(domain_file("new domain")));
  EXPECT_EQ(file_text("new domain"), "");
}

TEST_F(Preferences, DomainNamesStayInsideTheFolder) {
  // Names with path parts, dots alone and no characters at all. "%2E" would share a file with "."
  // if dots were escaped that way but the percent sign were not.
  for (const std::string domain : {"../escape", "/etc/passwd", ".", "..", "", "a/b", "%2E"}) {
    SCOPED_TRACE(domain);
    ASSERT_TRUE(SetPreference("k", domain, domain));
    EXPECT_EQ(GetPreference("k", domain), domain);
    EXPECT_EQ(domain_file(domain).parent_path(), config_home.path() / "velmora");
  }
  EXPECT_FALSE(std::filesystem::exists(config_home.path() / "escape.prefs"));
  // Seven domains, each its own file (plus its lock file).
  int domain_files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(config_home.path() / "velmora"))
    domain_files += entry.path().string().ends_with(".prefs");
  // Each value is read back straight after it is set, which would not show two names sharing a
  // file. This count does.
  EXPECT_EQ(domain_files, 7);
}

TEST_F(Preferences, FolderDefaultsToDotConfigInHome) {
  // This overrides the fixture's value. A relative path does not count for this variable, so the
  // folder falls back to .config under HOME.
  ScopedEnvironment relative("XDG_CONFIG_HOME", "relative/is/ignored");
  ScopedEnvironment home("HOME", config_home.path().string());
  EXPECT_EQ(PreferencesFolder(), (config_home.path() / ".config" / "velmora").string());
  ASSERT_TRUE(SetPreference("k", "v", "d"));
  EXPECT_TRUE(std::filesystem::exists(config_home.path() / ".config" / "velmora" / "d.prefs"));
}

TEST_F(Preferences, ConcurrentWritersInThreadsAndProcessesKeepEveryKey) {
  constexpr int kKeys = 1000;
  constexpr int kThreads = 8;
  constexpr int kProcesses = 2;
  const std::string domain = "shared";
  // Ten thousand rewrites: on a RAM disk when there is one, since what is tested is the
  // locking, and each fsync on a real disk would cost a millisecond.
  const bool ram_disk = access("/dev/shm", W_OK) == 0;
  TemporaryFolder folder(ram_disk ? "/dev/shm" : testing::TempDir());
  ScopedEnvironment config("XDG_CONFIG_HOME", folder.path().string());

  // Processes are forked before any thread starts, so each child is single-threaded.
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    // The child inherits the environment set above, so the variable has to be in place before the
    // fork.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      int status = 0;
      try {
        // Processes take the writer numbers after those of the threads, 8 and 9, so no two writers
        // share a key.
        set_keys(kThreads + p, kKeys, domain);
      } catch (...) {
        status = 1;
      }
      // Leaves at once, without destructors or exit handlers. A child that returned normally would
      // remove the temporary folder the others still use and go on running tests. Catching
      // exceptions above serves the same end.
      _exit(status);
    }
    children.push_back(child);
  }
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) threads.emplace_back(set_keys, t, kKeys, domain);
  for (auto& thread : threads) thread.join();
  for (pid_t child : children) {
    int status = 0;
    // The children are waited for as well as the threads, so the file is read when no writer is
    // left.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }

  std::ifstream in(folder.path() / "velmora" / DomainFileName(domain), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  const auto entries = ParsePreferences(text.str());
  const std::map<std::string, std::string> stored(entries.begin(), entries.end());
  // The map merges equal keys, so differing sizes would mean a key with two lines.
  EXPECT_EQ(stored.size(), entries.size());  // no key written twice
  // (8 + 2) * 1000 = 10000 keys. Writers that read and rewrote the file without a lock would
  // overwrite each other's additions and leave fewer.
  EXPECT_EQ(stored.size(), static_cast<std::size_t>((kThreads + kProcesses) * kKeys));
  for (int writer = 0; writer < kThreads + kProcesses; ++writer)
    for (int i = 0; i < kKeys; ++i) {
      const auto found = stored.find(key_name(writer, i));
      ASSERT_NE(found, stored.end()) << key_name(writer, i);
      EXPECT_EQ(found->second, std::to_string(i));
    }
}

TEST_F(Preferences, WriterKilledMidWayLeavesAReadableFile) {
  const std::string domain = "killed";
  int next_key = 0;
  for (int round = 0; round < 5; ++round) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child never leaves this branch: its loop has no end, and the signal from the parent
    // stops it.
    if (child == 0) {
      // Keys grow long so each rewrite takes a while and the kill lands inside one.
      for (int i = next_key;; ++i) SetPreference(key_name(0, i), std::string(4000, 'x'), domain);
    }
    // The wait grows from 30 to 98 ms in steps of 17, so the kill meets the writer at different
    // points.
    std::this_thread::sleep_for(std::chrono::milliseconds(30 + 17 * round));
    ASSERT_EQ(kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));

    // Every line is whole, and the keys are exactly those set before the kill, in a row.
    const std::string text = file_text(domain);
    ASSERT_TRUE(text.empty() || text.back() == '\n');
    const auto entries = ParsePreferences(text);
    const std::map<std::string, std::string> stored(entries.begin(), entries.end());
    // As many lines as distinct keys: no key has two lines, and no stray or broken line stands
    // between them.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), static_cast<long>(stored.size()));
    const int count = static_cast<int>(stored.size());
    // Keys stored in earlier rounds have to survive the new kill, so the count may not fall.
    ASSERT_GE(count, next_key);
    // The child sets its keys in rising order, so n stored keys have to be exactly 0 to n - 1.
    for (int i = 0; i < count; ++i) {
      const auto found = stored.find(key_name(0, i));
      ASSERT_NE(found, stored.end()) << key_name(0, i);
      // A value of full length shows that the last line was not cut short either.
      EXPECT_EQ(found->second, std::string(4000, 'x'));
    }
    // With 12 keys stored, numbers 0 to 11, the next child goes on at 12, so the run stays without
    // gaps.
    next_key = count;
  }
  // The lock died with the writer: a new writer goes straight on.
  EXPECT_TRUE(SetPreference("after", "yes", domain));
  EXPECT_EQ(GetPreference("after", domain), "yes");
  // Without this check the test would also pass if no round had ever stored a key.
  EXPECT_GT(next_key, 0);
}
