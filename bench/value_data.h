// Generated benchmark inputs: value lists with many repeats, number lists, log-like text.
#pragma once

#include <algorithm>
#include <cstddef>
#include <random>
#include <string>
#include <vector>

namespace bench_data {

// distinct random values of 1 to 20 bytes.
inline std::vector<std::string> value_pool(std::size_t distinct, unsigned seed) {
  static const char alphabet[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 -_.";
  std::mt19937 random(seed);
  std::vector<std::string> pool(distinct);
  for (auto& value : pool) {
    value.resize(1 + random() % 20);
    for (auto& c : value) c = alphabet[random() % (sizeof alphabet - 1)];
  }
  return pool;
}

// count values joined with separator: the first `in_order` values of the pool as they are,
// then values drawn from the pool at random.
inline std::string values_text(const std::vector<std::string>& pool, std::size_t count,
                               unsigned seed, char separator, std::size_t in_order = 0) {
  std::mt19937 random(seed);
  std::vector<const std::string*> picked;
  picked.reserve(count);
  for (std::size_t i = 0; i < count; ++i)
    picked.push_back(i < in_order ? &pool[i] : &pool[random() % pool.size()]);
  if (in_order) std::shuffle(picked.begin(), picked.end(), random);
  std::string text;
  for (std::size_t i = 0; i < count; ++i) {
    if (i) text += separator;
    text += *picked[i];
  }
  return text;
}

// Numbers as a list would hold them: integers, decimals, some with exponents, some text.
inline std::string numbers_text(std::size_t count, unsigned seed, char separator) {
  std::mt19937 random(seed);
  std::string text;
  for (std::size_t i = 0; i < count; ++i) {
    if (i) text += separator;
    text += std::to_string(static_cast<int>(random() % 2000000) - 1000000);
    switch (random() % 4) {
      case 0:
        text += "." + std::to_string(random() % 1000);
        break;
      case 1:
        text += "e" + std::to_string(random() % 10);
        break;
      default:
        break;
    }
  }
  return text;
}

inline std::string with_separator(std::string text, char from, char to) {
  std::replace(text.begin(), text.end(), from, to);
  return text;
}

}  // namespace bench_data
