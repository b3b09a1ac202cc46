// Calls into the plug-in with a session open and a private temporary folder.
#pragma once

#include <cstdlib>

#include <gtest/gtest.h>

#include "core/thread_state.h"
#include "support/plugin_call.h"
#include "temp_tree.h"

class PluginFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = std::getenv("TMPDIR");
    had_tmpdir_ = old != nullptr;
    if (had_tmpdir_) old_tmpdir_ = old;
    setenv("TMPDIR", tmp_folder().c_str(), 1);
    g_text_encoding = "UTF-8";
  }
  void TearDown() override {
    g_text_encoding = "UTF-8";
    if (had_tmpdir_)
      setenv("TMPDIR", old_tmpdir_.c_str(), 1);
    else
      unsetenv("TMPDIR");
  }
  const boost::filesystem::path& tmp_folder() const { return tmp_.root(); }
  std::size_t temporary_files() const {
    return static_cast<std::size_t>(std::distance(boost::filesystem::directory_iterator(tmp_folder()),
                                                  boost::filesystem::directory_iterator()));
  }
  static vltest::Arg path(const boost::filesystem::path& p) { return vltest::text(p.string()); }

  TempTree t;
  vltest::PluginSession session;

 private:
  TempTree tmp_;  // TMPDIR while the test runs

  bool had_tmpdir_ = false;
  std::string old_tmpdir_;
};

// A failed call: the host got -1 and the thread's last error holds the code.
#define EXPECT_FAILS_WITH(result, expected_code) \
  do {                                           \
    auto r_ = (result);                          \
    EXPECT_EQ(r_.code, -1);                      \
    EXPECT_EQ(r_.last_error, (expected_code));   \
  } while (0)
