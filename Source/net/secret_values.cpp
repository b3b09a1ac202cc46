#include "net/secret_values.h"

#include <algorithm>
#include <utility>

#include "net/form_encoding.h"

std::vector<std::string> secret_forms(const std::vector<std::string>& secrets) {
  std::vector<std::string> forms;
  for (const auto& secret : secrets) {
    if (secret.empty()) continue;
    forms.push_back(secret);
    for (const bool upper : {true, false})
      for (const bool plus : {false, true}) forms.push_back(PercentEncoded(secret, upper, plus));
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
