/*
 * Builds a table-driven automaton once, in the constructor, then runs any number of texts through
 * it. Patterns are folded to lower case and merged when equal, so counting works on unique
 * patterns and counts() maps the totals back to the list given. The table has one row per node and
 * one column per byte class; the column count must be final before the first row is laid out.
 */
#include "files/pattern_counter.h"

#include <array>
#include <map>

namespace {

constexpr unsigned char fold(unsigned char c) noexcept {
  return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

}  // namespace

PatternCounter::PatternCounter(const std::vector<std::string>& patterns) : byte_class_(256, 0) {
  // Columns only for the bytes the patterns use keep the table small.
  std::array<bool, 256> used{};
  for (const auto& p : patterns)
    for (unsigned char c : p) used[fold(c)] = true;
  // Upper-case letters never occur after folding, so at most 230 bytes get columns 1 to 230, which
  // fits a uint8_t.
  for (int c = 0; c < 256; ++c)
    if (used[c]) byte_class_[c] = static_cast<uint8_t>(columns_++);
  // Gives "A" the column of "a", so count_in needs no folding of the text.
  for (int c = 'A'; c <= 'Z'; ++c) byte_class_[c] = byte_class_[fold(static_cast<unsigned char>(c))];

  // Node 0 is the root. It ends no pattern, as empty ones are skipped below, and -1 marks a
  // transition not yet made.
  next_.assign(static_cast<std::size_t>(columns_), -1);
  terminal_of_.push_back(-1);
  std::map<std::string, int32_t> unique;
  for (const auto& p : patterns) {
    if (p.empty()) {
      pattern_unique_.push_back(-1);
      continue;
    }
    std::string folded(p);
    for (auto& c : folded) c = static_cast<char>(fold(static_cast<unsigned char>(c)));
    // Patterns such as "Ab" and "aB" fold to the same key and share one id, hence one counter.
    auto [it, inserted] = unique.emplace(folded, static_cast<int32_t>(length_.size()));
    if (inserted) {
      length_.push_back(static_cast<uint32_t>(folded.size()));
      terminal_of_[static_cast<std::size_t>(add_pattern(folded))] = it->second;
    }
    pattern_unique_.push_back(it->second);
  }
  unique_counts_.assign(length_.size(), 0);
  next_allowed_.assign(length_.size(), 0);
  build_links();
}

// Walks the folded pattern from the root, adding a row for each missing node, and returns the node
// where it ends.
int32_t PatternCounter::add_pattern(const std::string& folded) {
  int32_t node = 0;
  for (unsigned char c : folded) {
    auto slot = static_cast<std::size_t>(node) * columns_ + byte_class_[c];
    if (next_[slot] < 0) {
      auto created = static_cast<int32_t>(terminal_of_.size());
      next_[slot] = created;
      terminal_of_.push_back(-1);
      next_.resize(next_.size() + static_cast<std::size_t>(columns_), -1);
    }
    node = next_[static_cast<std::size_t>(node) * columns_ + byte_class_[c]];
  }
  return node;
}

void PatternCounter::build_links() {
  // Breadth first: each node's suffix link is known before its children need it, and the
  // missing transitions become those of the suffix node, giving a complete automaton.
  std::vector<int32_t> suffix(terminal_of_.size(), 0);
  output_link_.assign(terminal_of_.size(), -1);
  std::vector<int32_t> queue;
  queue.reserve(terminal_of_.size());
  // At the root a byte that starts no pattern stays at the root, and the direct children keep
  // suffix link 0.
  for (int32_t col = 0; col < columns_; ++col) {
    auto& t = next_[static_cast<std::size_t>(col)];
    if (t < 0) {
      t = 0;
    } else {
      queue.push_back(t);
    }
  }
  for (std::size_t head = 0; head < queue.size(); ++head) {
    int32_t node = queue[head];
    int32_t link = suffix[static_cast<std::size_t>(node)];
    // Links to the suffix node if a pattern ends there, else to that node's own output link. With
    // "she" and "he", the end of "she" links to the end of "he".
    output_link_[static_cast<std::size_t>(node)] =
        terminal_of_[static_cast<std::size_t>(link)] >= 0 ? link : output_link_[static_cast<std::size_t>(link)];
    for (int32_t col = 0; col < columns_; ++col) {
      auto slot = static_cast<std::size_t>(node) * columns_ + col;
      // The suffix node is nearer the root, so its row is already complete when it is read here.
      auto via_link = next_[static_cast<std::size_t>(link) * columns_ + col];
      if (next_[slot] < 0) {
        next_[slot] = via_link;
      } else {
        suffix[static_cast<std::size_t>(next_[slot])] = via_link;
        queue.push_back(next_[slot]);
      }
    }
  }
}

void PatternCounter::count_in(std::string_view text) {
  if (length_.empty()) return;
  // Positions restart with each text, while unique_counts_ keeps adding up over calls.
  std::fill(next_allowed_.begin(), next_allowed_.end(), 0);
  int32_t node = 0;
  const auto* table = next_.data();
  const auto* classes = byte_class_.data();
  for (uint64_t i = 0; i < text.size(); ++i) {
    node = table[static_cast<std::size_t>(node) * columns_ + classes[static_cast<unsigned char>(text[i])]];
    int32_t hit = terminal_of_[static_cast<std::size_t>(node)] >= 0 ? node : output_link_[static_cast<std::size_t>(node)];
    // Follows the output links, so shorter patterns ending at the same byte are counted too.
    for (; hit >= 0; hit = output_link_[static_cast<std::size_t>(hit)]) {
      auto id = static_cast<std::size_t>(terminal_of_[static_cast<std::size_t>(hit)]);
      // For "aa" in "aaaa", matches start at 0, 1 and 2. The first sets the next allowed start to
      // 2, so 1 is skipped and 2 counts, giving 2.
      uint64_t start = i + 1 - length_[id];
      if (start < next_allowed_[id]) continue;  // overlaps the match counted before
      ++unique_counts_[id];
      next_allowed_[id] = i + 1;
    }
  }
}

std::vector<uint64_t> PatternCounter::counts() const {
  std::vector<uint64_t> out;
  out.reserve(pattern_unique_.size());
  for (auto id : pattern_unique_) out.push_back(id < 0 ? 0 : unique_counts_[static_cast<std::size_t>(id)]);
  return out;
}
