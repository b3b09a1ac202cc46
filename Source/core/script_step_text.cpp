#include "core/script_step_text.h"

std::string step_placeholder(std::size_t i) { return "###" + std::to_string(i) + "###"; }

std::string fill_step_placeholders(std::string calculation,
                                   const std::vector<std::string>& values) {
  for (std::size_t i = 0; i < values.size(); ++i) {
    const std::string placeholder = step_placeholder(i);
    const std::string& value = values[i];
    for (auto at = calculation.find(placeholder); at != std::string::npos;
         at = calculation.find(placeholder, at + value.size())) {
      calculation.replace(at, placeholder.size(), value);
    }
  }
  return calculation;
}
