#include "platform/linux/url_opener.h"

#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "platform/linux/wide_text.h"
#include "scoped_environment.h"

namespace {

// An opener that records its arguments, one per NUL-terminated field, in a file.
class RecordingOpener {
 public:
  RecordingOpener() {
    std::ofstream script(script_path());
    script << "#!/bin/sh\nprintf '%s\\0' \"$@\" > '" << record_path().string() << ".part'\n"
           << "/bin/mv '" << record_path().string() << ".part' '" << record_path().string() << "'\n";
    script.close();
    chmod(script_path().c_str(), 0755);
  }
  std::filesystem::path script_path() const { return folder.path() / "opener"; }
  std::filesystem::path record_path() const { return folder.path() / "argv"; }
  const std::filesystem::path& path() const { return folder.path(); }

  // The recorded arguments; waits a while, since the opener runs on its own.
  std::vector<std::string> arguments() const {
    for (int i = 0; i < 500 && !std::filesystem::exists(record_path()); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(record_path(), std::ios::binary);
    std::vector<std::string> fields;
    std::string field;
    while (std::getline(in, field, '\0')) fields.push_back(field);
    return fields;
  }

 private:
  TemporaryFolder folder;
};

}  // namespace

TEST(URLOpener, SchemeDecidesWhatIsAURL) {
  const std::pair<const char*, bool> cases[] = {
      {"https://example.org/a b", true}, {"mailto:someone@example.org", true},
      {"x-my.app+1:payload", true},      {"file:///tmp", true},
      {"not a url", false},              {"", false},
      {"https:", false},                 {"://example.org", false},
      {"-o:thing", false},               {"1http://x", false},
      {"ht tp://x", false},              {"/etc/passwd", false},
  };
  for (const auto& [text, is_url] : cases) EXPECT_EQ(HasURLScheme(text), is_url) << text;
}

TEST(URLOpener, URLArrivesAsOneArgumentAndNothingElseRuns) {
  RecordingOpener opener;
  ScopedEnvironment program("VELMORA_URL_OPENER", opener.script_path().string());
  const std::string marker = (opener.path() / "ran").string();
  const std::string url = "https://example.org/?q=a b;touch " + marker + "&x=$(touch " + marker +
                          ")`touch " + marker + "` | touch " + marker + " 'quoted' \"too\"";

  ASSERT_TRUE(OpenURL(WideFromUTF8(url)));
  EXPECT_EQ(opener.arguments(), std::vector<std::string>{url});
  EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST(URLOpener, NoOpenerOrNoURLOpensNothing) {
  RecordingOpener opener;
  {
    ScopedEnvironment program("VELMORA_URL_OPENER", opener.script_path().string());
    EXPECT_FALSE(OpenURL(L"not a url"));
  }
  {
    ScopedEnvironment program("VELMORA_URL_OPENER", (opener.path() / "missing").string());
    EXPECT_FALSE(OpenURL(L"https://example.org"));
  }
  {
    // The default opener is looked up in PATH; an empty PATH entry is not this folder.
    ScopedEnvironment no_program("VELMORA_URL_OPENER", std::nullopt);
    ScopedEnvironment path("PATH", (opener.path() / "nowhere").string());
    EXPECT_FALSE(OpenURL(L"https://example.org"));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(std::filesystem::exists(opener.record_path()));
}

TEST(URLOpener, OpenerIsFoundInPath) {
  RecordingOpener opener;
  ScopedEnvironment program("VELMORA_URL_OPENER", "opener");
  ScopedEnvironment path("PATH", "/nonexistent:" + opener.path().string());
  ASSERT_TRUE(OpenURL(L"mailto:a@example.org"));
  EXPECT_EQ(opener.arguments(), std::vector<std::string>{"mailto:a@example.org"});
}
