/*
 * Checks that HasURLScheme tells URLs from other text and that OpenURL hands a URL, as one
 * argument, to the program named by VELMORA_URL_OPENER. The OpenURL tests make a RecordingOpener,
 * point the environment at it through ScopedEnvironment, call OpenURL, then read the recorded
 * arguments or check that no record appeared.
 */
#include "platform/linux/url_opener.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/linux/wide_text.h"
#include "recording_opener.h"
#include "scoped_environment.h"

TEST(URLOpener, SchemeDecidesWhatIsAURL) {
  const std::pair<const char*, bool> cases[] = {
      {"https://example.org/a b", true},
      {"mailto:someone@example.org", true},
      {"x-my.app+1:payload", true},
      {"file:///tmp", true},
      {"not a url", false},
      {"", false},
      {"https:", false},
      {"://example.org", false},
      {"-o:thing", false},
      {"1http://x", false},
      {"ht tp://x", false},
      {"/etc/passwd", false},
  };
  for (const auto& [text, is_url] : cases) EXPECT_EQ(HasURLScheme(text), is_url) << text;
}

TEST(URLOpener, URLArrivesAsOneArgumentAndNothingElseRuns) {
  RecordingOpener opener;
  ScopedEnvironment program("VELMORA_URL_OPENER", opener.script_path().string());
  const std::string marker = (opener.path() / "ran").string();
  // The separator, command substitutions, pipe and quotes would make a shell that read this text
  // as code create the marker file.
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
  // An opener runs on its own, so one started by mistake needs time to write its record before the
  // record's absence means anything.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(std::filesystem::exists(opener.record_path()));
}

TEST(URLOpener, OpenerIsFoundInPath) {
  RecordingOpener opener;
  ScopedEnvironment program("VELMORA_URL_OPENER", "opener");
  // The first PATH entry does not hold the opener, so the search has to go on to the second.
  ScopedEnvironment path("PATH", "/nonexistent:" + opener.path().string());
  ASSERT_TRUE(OpenURL(L"mailto:a@example.org"));
  EXPECT_EQ(opener.arguments(), std::vector<std::string>{"mailto:a@example.org"});
}
