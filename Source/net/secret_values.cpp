#include "net/secret_values.h"

#include <algorithm>
#include <utility>

namespace {

bool is_unreserved(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

std::string percent_encoded(const std::string& text, const char* digits, bool blank_as_plus) {
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (is_unreserved(c)) {
      out += c;
    } else if (blank_as_plus && c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += digits[byte >> 4];
      out += digits[byte & 0xf];
    }
  }
  return out;
}

}  // namespace

std::vector<std::string> secret_forms(const std::vector<std::string>& secrets) {
  std::vector<std::string> forms;
  for (const auto& secret : secrets) {
    if (secret.empty()) continue;
    forms.push_back(secret);
    for (const char* digits : {"0123456789ABCDEF", "0123456789abcdef"})
      for (const bool plus : {false, true}) forms.push_back(percent_encoded(secret, digits, plus));
  }
  std::sort(forms.begin(), forms.end());
  forms.erase(std::unique(forms.begin(), forms.end()), forms.end());
  return forms;
}

void mask_secret_values(std::string& text, const std::vector<std::string>& forms) {
  std::vector<std::pair<size_t, size_t>> found;
  for (const auto& form : forms)
    for (size_t at = text.find(form); at != std::string::npos; at = text.find(form, at + 1))
      found.emplace_back(at, form.size());
  for (const auto& [at, size] : found)
    std::fill(text.begin() + static_cast<std::ptrdiff_t>(at),
              text.begin() + static_cast<std::ptrdiff_t>(at + size), '*');
}

void mask_secret_cut_at(std::string& text, std::size_t end, const std::vector<std::string>& forms) {
  std::size_t longest = 0;
  for (const auto& form : forms)
    for (std::size_t length = std::min(form.size() - 1, end); length > longest; --length)
      if (text.compare(end - length, length, form, 0, length) == 0) {
        longest = length;
        break;
      }
  std::fill(text.begin() + static_cast<std::ptrdiff_t>(end - longest),
            text.begin() + static_cast<std::ptrdiff_t>(end), '*');
}
