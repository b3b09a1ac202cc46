/*
 * Checks PatternCounter, which counts several patterns over one or more texts, first on fixed
 * cases and then against a plain search written here. Counts add up over count_in() calls and come
 * back in the order of the patterns.
 */
#include "files/pattern_counter.h"

#include <random>

#include <gtest/gtest.h>

namespace {

// What repeated searches resuming after each match count, case folded for A-Z.
uint64_t count_by_search(std::string text, std::string pattern) {
  // An empty pattern is found at every position and would not move the search on, so the loop
  // below would not end.
  if (pattern.empty()) return 0;
  auto fold = [](std::string& s) {
    for (auto& c : s)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  };
  fold(text);
  fold(pattern);
  uint64_t n = 0;
  for (auto at = text.find(pattern); at != std::string::npos; at = text.find(pattern, at + pattern.size())) ++n;
  return n;
}

}  // namespace

TEST(PatternCounter, CountsWithoutCaseOrOverlap) {
  // "a" gets 6: two from "BARBAR" and four from "aaaa". A repeated pattern keeps its own count,
  // and the accented letters differ because folding stops at A-Z.
  PatternCounter counter({"Foo", "bar", "", "aa", "a", "Foo", "\xc3\x89"});
  counter.count_in("FOO foo");
  counter.count_in("BARBAR aaaa \xc3\xa9");
  EXPECT_EQ(counter.counts(), (std::vector<uint64_t>{2, 2, 0, 2, 6, 2, 0}));
}

TEST(PatternCounter, OccurrencesDoNotSpanTexts) {
  PatternCounter counter({"ab"});
  counter.count_in("xa");
  counter.count_in("bx");
  EXPECT_EQ(counter.counts(), std::vector<uint64_t>{0});
}

TEST(PatternCounter, MatchesRepeatedSearchesOnRandomTexts) {
  std::mt19937 random(11);
  for (int round = 0; round < 200; ++round) {
    auto word = [&](std::size_t max) {
      std::string s;
      auto n = random() % max;
      // Few letters make overlaps and repeated patterns frequent.
      for (std::size_t i = 0; i < n; ++i) s.push_back("abAB\xc3"[random() % 5]);
      return s;
    };
    std::vector<std::string> patterns;
    for (int i = 0; i < 6; ++i) patterns.push_back(word(5));
    std::vector<std::string> texts{word(60), word(60)};
    PatternCounter counter(patterns);
    for (const auto& text : texts) counter.count_in(text);
    auto counts = counter.counts();
    for (std::size_t i = 0; i < patterns.size(); ++i)
      ASSERT_EQ(counts[i], count_by_search(texts[0], patterns[i]) + count_by_search(texts[1], patterns[i]))
          << "pattern " << patterns[i] << " texts " << texts[0] << " / " << texts[1];
  }
}
