#include "core/scripting/script_variables.h"

#include <array>
#include <vector>

namespace {

// A set of characters: a table for ASCII, a short list for the rest.
class CharSet {
 public:
  explicit CharSet(std::wstring_view chars) {
    for (wchar_t c : chars) add(c);
  }
  void add(wchar_t c) {
    if (static_cast<unsigned long>(c) < ascii_.size()) {
      ascii_[static_cast<std::size_t>(c)] = true;
    } else {
      others_.push_back(c);
    }
  }
  bool contains(wchar_t c) const noexcept {
    if (static_cast<unsigned long>(c) < ascii_.size()) return ascii_[static_cast<std::size_t>(c)];
    for (wchar_t o : others_) {
      if (o == c) return true;
    }
    return false;
  }
  // First index at or after from holding a character of the set, or npos.
  std::size_t find_in(std::wstring_view text, std::size_t from) const noexcept {
    for (std::size_t i = from; i < text.size(); ++i) {
      if (contains(text[i])) return i;
    }
    return std::wstring_view::npos;
  }

 private:
  std::array<bool, 128> ascii_{};
  std::vector<wchar_t> others_;
};

const CharSet& terminators() {
  static const CharSet set(L"\t\r &()*+,-/;<=>[]^\u2260\u2264\u2265");
  return set;
}

constexpr auto npos = std::wstring_view::npos;

// Index just after the quote that closes the one at open (a quote directly after a
// backslash does not close), or npos.
std::size_t after_quoted_text(std::wstring_view text, std::size_t open) {
  for (std::size_t q = text.find(L'"', open + 1); q != npos; q = text.find(L'"', q + 1)) {
    if (text[q - 1] != L'\\') return q + 1;
  }
  return npos;
}

// Index where scanning goes on after the "/" at slash, or npos when a comment never ends.
std::size_t after_slash(std::wstring_view text, std::size_t slash) {
  std::size_t next = slash + 1;
  if (next == text.size()) return next;
  if (text[next] == L'*') {
    auto end = text.find(L"*/", next);
    return end == npos ? npos : end + 2;
  }
  if (text[next] == L'/') {
    auto end = text.find(L'\r', next);
    return end == npos ? npos : end + 1;
  }
  return next;
}

}  // namespace

void scan_script_variables(std::wstring_view text, std::wstring_view starters,
                           const std::function<void(std::wstring_view)>& found) {
  CharSet search(starters);
  search.add(L'/');
  search.add(L'"');
  const CharSet& ends = terminators();

  for (std::size_t pos = search.find_in(text, 0); pos != npos;) {
    std::size_t next;
    switch (text[pos]) {
      case L'"':
        next = after_quoted_text(text, pos);
        break;
      case L'$':
      case L'@': {
        std::size_t end = ends.find_in(text, pos + 1);
        found(text.substr(pos, end == npos ? npos : end - pos));
        // The terminator itself is not looked at again.
        next = end == npos ? npos : end + 1;
        break;
      }
      case L'/':
        next = after_slash(text, pos);
        break;
      default:
        next = pos + 1;
        break;
    }
    if (next == npos) break;
    pos = search.find_in(text, next);
  }
}
