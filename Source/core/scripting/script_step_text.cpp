#include "core/scripting/script_step_text.h"

#include <string>

namespace {

constexpr char kPilcrow[] = "\xC2\xB6";  // ¶, a carriage return inside a text literal

// Whether a `\` before position i of a text literal escapes what follows: `"`, `\` or ¶.
std::size_t escaped_length(const std::string& s, std::size_t i) {
  if (i >= s.size()) return 0;
  if (s[i] == '"' || s[i] == '\\') return 1;
  return s.compare(i, 2, kPilcrow) == 0 ? 2 : 0;
}

// The value as it must stand inside a quoted text literal to be read back as itself.
void append_escaped(std::string& out, const std::string& value) {
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '"' || value[i] == '\\' || value.compare(i, 2, kPilcrow) == 0) out += '\\';
    out += value[i];
  }
}

// One pass: every placeholder of one parameter filled, in one sweep that follows the text
// literals of the calculation as the host reads them.
std::string fill_placeholder(const std::string& calculation, const std::string& placeholder,
                             const std::string& value) {
  std::string out;
  out.reserve(calculation.size() + value.size());
  bool quoted = false;
  const char* comment_end = nullptr;  // inside a comment: what ends it
  for (std::size_t i = 0; i < calculation.size();) {
    if (calculation.compare(i, placeholder.size(), placeholder) == 0) {
      // A step's parameters are values the host has evaluated: inside a text literal they
      // stay text, never becoming code.
      if (quoted)
        append_escaped(out, value);
      else
        out += value;
      i += placeholder.size();
      continue;
    }
    const char c = calculation[i++];
    out += c;
    if (comment_end) {
      // A quotation mark in a comment starts no text.
      const std::size_t n = std::char_traits<char>::length(comment_end);
      if (calculation.compare(i - 1, n, comment_end) == 0) {
        out.append(calculation, i, n - 1);
        i += n - 1;
        comment_end = nullptr;
      } else if (n == 1 && c == '\r') {
        comment_end = nullptr;
      }
    } else if (!quoted && c == '/' && i < calculation.size() &&
               (calculation[i] == '/' || calculation[i] == '*')) {
      comment_end = calculation[i] == '/' ? "\n" : "*/";
      out += calculation[i++];
    } else if (quoted && c == '\\') {
      const std::size_t n = escaped_length(calculation, i);
      out.append(calculation, i, n);
      i += n;
    } else if (c == '"') {
      quoted = !quoted;
    }
  }
  return out;
}

}  // namespace

std::string step_placeholder(std::size_t i) { return "###" + std::to_string(i) + "###"; }

std::string fill_step_placeholders(std::string calculation,
                                   const std::vector<std::string>& values) {
  for (std::size_t i = 0; i < values.size(); ++i)
    calculation = fill_placeholder(calculation, step_placeholder(i), values[i]);
  return calculation;
}
