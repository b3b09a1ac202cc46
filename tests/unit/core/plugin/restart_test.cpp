// The host turning the plug-in off and on while its worker threads live on: shutdown and a
// new init sent from another thread between rounds of the same calls on the same threads.
// Each answer must be the first round's; what a thread kept from before a shutdown must
// be neither used nor freed after it (the sanitizer build reports either), also by a
// thread that ends while the shutdown runs or after it.
#include <barrier>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "net/http_functions.h"
#include "support/call_families.h"
#include "support/test_servers.h"
#include "unit/files/temp_tree.h"

namespace {

constexpr int kWorkers = 4;
constexpr int kRounds = 3;

TEST(Restart, EveryKindOfCallAnswersAsBeforeOnThreadsThatLiveOn) {
  vltest_net::HttpOrigin origin;
  TempTree tree;
  vltest::FamilyInputs shared;
  vltest::rsa_key_pair(shared);
  // Each worker's calls, with a folder of its own; the last set is for a thread of each
  // round that ends as the shutdown is sent (during the clean-up or after it).
  std::vector<std::vector<vltest::Probe>> probes(kWorkers + 1);
  for (int w = 0; w <= kWorkers; ++w) {
    vltest::FamilyInputs inputs = shared;
    inputs.folder = (tree.root() / std::to_string(w)).string();
    boost::filesystem::create_directories(inputs.folder);
    for (auto& family : vltest::call_families(inputs))
      for (auto& probe : family.probes) probes[w].push_back({family.name + ", " + probe.name, probe.call});
    const std::string url = origin.url("/echo/" + std::to_string(w));
    probes[w].push_back({"transfer", [url] { return vltest::call(VL_HTTP_GET, 152, {vltest::text(url)}); }});
  }

  vltest::PluginSession session;
  std::vector<std::vector<std::vector<std::string>>> answers(
      kWorkers + 1, std::vector<std::vector<std::string>>(kRounds));
  std::barrier sync(kWorkers + 1);
  std::vector<std::thread> workers;
  for (int w = 0; w < kWorkers; ++w) {
    workers.emplace_back([&, w] {
      for (int round = 0; round < kRounds; ++round) {
        sync.arrive_and_wait();  // the plug-in is set up
        for (const auto& probe : probes[w]) answers[w][round].push_back(vltest::answer_of(probe.call()));
        sync.arrive_and_wait();  // no call runs now
      }
    });
  }
  for (int round = 0; round < kRounds; ++round) {
    std::latch leaver_called(1);
    std::thread leaver([&, round] {
      for (const auto& probe : probes[kWorkers])
        answers[kWorkers][round].push_back(vltest::answer_of(probe.call()));
      leaver_called.count_down();
    });
    sync.arrive_and_wait();
    sync.arrive_and_wait();
    leaver_called.wait();
    if (round + 1 == kRounds) {
      leaver.join();
      break;
    }
    // The first restart from this thread, the next from one that never called before.
    auto restart = [&] {
      session.host().shutdown();
      leaver.join();
      EXPECT_EQ(session.host().init(), 62u);
    };
    if (round == 0)
      restart();
    else
      std::thread(restart).join();
  }
  for (auto& worker : workers) worker.join();

  for (int w = 0; w <= kWorkers; ++w) {
    for (int round = 1; round < kRounds; ++round)
      for (std::size_t p = 0; p < probes[w].size(); ++p)
        EXPECT_EQ(answers[w][round][p], answers[w][0][p])
            << probes[w][p].name << ", thread " << w << ", round " << round;
    // The first round's own answer: a schema kept across the clean-up answered "valid".
    ASSERT_EQ(probes[w][0].name, "schema, invalid integer");
    EXPECT_NE(answers[w][0][0].find("'x' is not a valid value of the atomic type 'xs:integer'"),
              std::string::npos)
        << answers[w][0][0];
  }
}

}  // namespace
