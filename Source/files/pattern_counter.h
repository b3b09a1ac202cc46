// Counts many patterns in texts in one pass (an Aho-Corasick automaton), ignoring the case
// of A-Z. Each pattern's count is of non-overlapping occurrences found left to right, as
// repeated searches resuming after each match would find them; an empty pattern counts 0.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class PatternCounter {
 public:
  explicit PatternCounter(const std::vector<std::string>& patterns);

  // Adds the occurrences in one text (occurrences never span two texts).
  void count_in(std::string_view text);

  // One count per pattern given, in their order.
  std::vector<uint64_t> counts() const;

 private:
  int32_t add_pattern(const std::string& folded);
  void build_links();

  std::vector<uint8_t> byte_class_;       // folded byte -> column of the transition table
  int32_t columns_ = 1;                   // column 0: bytes in no pattern
  std::vector<int32_t> next_;             // node * columns_ + column -> node
  std::vector<int32_t> terminal_of_;      // node -> unique pattern ending here, or -1
  std::vector<int32_t> output_link_;      // node -> nearest proper suffix node that ends one
  std::vector<uint32_t> length_;          // unique pattern -> length
  std::vector<uint64_t> next_allowed_;    // unique pattern -> first start its next match may have
  std::vector<uint64_t> unique_counts_;   // unique pattern -> count
  std::vector<int32_t> pattern_unique_;   // given pattern -> unique pattern, or -1 (empty)
};
