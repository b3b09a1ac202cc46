// Many threads making their first call at the same moment right after the plug-in is set
// up: a library that builds a table on first use without a lock would build it on several
// threads at once. Each start is a fresh process (tests/first_calls), whose sixteen
// threads must each answer what a lone thread answers; a race that shows in a few starts
// in a hundred shows within the starts made here.
#include <atomic>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "process/run_program.h"
#include "support/call_families.h"
#include "unit/files/temp_tree.h"

namespace {

constexpr int kThreads = 16;
constexpr int kStartsAtOnce = 4;

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class FirstCalls : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    keys_ = new TempTree;
    vltest::FamilyInputs inputs;
    vltest::rsa_key_pair(inputs);
    keys_->write("private.pem", inputs.private_key_pem);
    keys_->write("public.pem", inputs.public_key_pem);
  }
  static void TearDownTestSuite() {
    delete keys_;
    keys_ = nullptr;
  }

  // A start that hangs (threads deadlocked on a lock made twice) ends with status 124.
  static vltest_process::Outcome start(const std::string& family, int threads) {
    return vltest_process::run({"timeout", "120", VL_FIRST_CALLS, family,
                                std::to_string(threads), keys_->root().string()});
  }

  // Starts the family's process again and again; every one of its threads must answer as
  // the lone thread of a process of its own does.
  static void expect_lone_answers(const std::string& family, int starts) {
    const auto lone = start(family, 1);
    ASSERT_EQ(lone.status, 0) << lone.err;
    std::string expected;
    for (int t = 0; t < kThreads; ++t)
      for (const auto& line : lines_of(lone.out))
        expected += std::to_string(t) + line.substr(line.find(' ')) + "\n";
    std::atomic<int> next{0};
    std::atomic<int> wrong{0};
    std::mutex first_lock;
    std::string first_difference;
    std::vector<std::thread> launchers;
    for (int l = 0; l < kStartsAtOnce; ++l)
      launchers.emplace_back([&] {
        while (next++ < starts) {
          const auto outcome = start(family, kThreads);
          if (outcome.status == 0 && outcome.out == expected) continue;
          ++wrong;
          const std::lock_guard<std::mutex> hold(first_lock);
          if (!first_difference.empty()) continue;
          first_difference = "status " + std::to_string(outcome.status) + " " + outcome.err;
          const auto got = lines_of(outcome.out), want = lines_of(expected);
          for (std::size_t i = 0; i < want.size(); ++i)
            if (i >= got.size() || got[i] != want[i]) {
              first_difference += "\n got:  " + (i < got.size() ? got[i] : "(nothing)") +
                                  "\n want: " + want[i];
              break;
            }
        }
      });
    for (auto& launcher : launchers) launcher.join();
    EXPECT_EQ(wrong.load(), 0) << family << ", of " << starts << " starts; first: "
                               << first_difference;
  }

  static TempTree* keys_;
};

TempTree* FirstCalls::keys_ = nullptr;

}  // namespace

TEST_F(FirstCalls, XMLFamiliesAnswerAsALoneThread) {
  // The library's table of built-in schema types, built on first use without a lock, came
  // out wrong in 2 starts of 100.
  expect_lone_answers("schema", 400);
  for (const char* family : {"xpath", "xslt", "canonical", "reader", "writer"})
    expect_lone_answers(family, 50);
}

TEST_F(FirstCalls, OtherFamiliesAnswerAsALoneThread) {
  // The MIME library's random part of every boundary, made with the first boundary without
  // a lock, was read half made in 1 start of 3.
  expect_lone_answers("mail", 30);
  for (const char* family : {"rsa", "regex", "text-files", "cipher", "digest", "json", "javascript"})
    expect_lone_answers(family, 10);
}
