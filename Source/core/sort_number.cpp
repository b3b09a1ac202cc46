#include "core/sort_number.h"

#include <locale.h>

#include <clocale>
#include <cstdlib>
#include <limits>
#include <string>

namespace vl_sort_number {
namespace {

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The characters the stream's extractor gathers before it converts them: the same
// acceptance rules, in the classic locale (no grouping, '.' as decimal point).
std::string gather(std::string_view text) {
  std::size_t i = 0, n = text.size();
  while (i < n && is_space(text[i])) ++i;
  std::string out;
  if (i < n && (text[i] == '+' || text[i] == '-')) out += text[i++];
  bool found_mantissa = false;
  // Leading zeros collapse into one.
  while (i < n && text[i] == '0') {
    if (!found_mantissa) out += '0';
    found_mantissa = true;
    ++i;
  }
  bool found_dec = false, found_sci = false;
  while (i < n) {
    char c = text[i];
    if (is_digit(c)) {
      out += c;
      found_mantissa = true;
    } else if (c == '.' && !found_dec && !found_sci) {
      out += '.';
      found_dec = true;
    } else if ((c == 'e' || c == 'E') && !found_sci && found_mantissa) {
      out += 'e';
      found_sci = true;
      if (++i == n) break;
      if (text[i] == '+' || text[i] == '-') {
        out += text[i];
      } else {
        continue;
      }
    } else {
      break;
    }
    ++i;
  }
  return out;
}

// Plain digit strings that fit 64 bits convert exactly without strtold.
bool small_integer(const std::string& s, long double& value) {
  std::size_t i = (!s.empty() && (s[0] == '-' || s[0] == '+')) ? 1 : 0;
  if (s.size() == i || s.size() - i > 19) return false;
  unsigned long long n = 0;
  for (std::size_t j = i; j < s.size(); ++j) {
    if (!is_digit(s[j])) return false;
    n = n * 10 + static_cast<unsigned>(s[j] - '0');
  }
  value = static_cast<long double>(n);
  if (s[0] == '-') value = -value;
  return true;
}

locale_t classic_locale() {
  // Created once and never changed: the conversion must not follow the process locale.
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c;
}

}  // namespace

long double parse(std::string_view text) noexcept {
  try {
    std::string gathered = gather(text);
    long double value = 0;
    if (small_integer(gathered, value)) return value;
    if (gathered.empty()) return 0;
    char* end = nullptr;
    value = strtold_l(gathered.c_str(), &end, classic_locale());
    if (end == gathered.c_str() || *end != '\0') return 0;
    if (value == std::numeric_limits<long double>::infinity() ||
        value == -std::numeric_limits<long double>::infinity())
      return 0;
    return value;
  } catch (...) {
    return 0;  // gathering ran out of memory: no number
  }
}

}  // namespace vl_sort_number
