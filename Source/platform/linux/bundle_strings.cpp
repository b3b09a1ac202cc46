/*
 * Parses the compiled-in strings table and looks keys up in it. ParseStringsTable cuts the text
 * into lines and runs a LineReader over each, expecting a key, an equals sign, a value, a
 * semicolon and then only blanks. BundleString keeps the resulting map for the life of the
 * process.
 */
#include "platform/linux/bundle_strings.h"

#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/linux/wide_text.h"

extern const char kLocalizableStrings[];
extern const std::size_t kLocalizableStringsSize;

namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// CR counts as a blank, so lines ending in CR LF parse as well.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Reads one line from left to right. A failed quoted() does not go back to where it began, so the
// caller drops the line.
class LineReader {
 public:
  explicit LineReader(std::string_view line) : line_(line) {}

  void skip_blanks() {
    while (pos_ < line_.size() && is_blank(line_[pos_])) ++pos_;
  }
  // On a mismatch only the blanks before it are consumed.
  bool take(char c) {
    skip_blanks();
    if (pos_ < line_.size() && line_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  bool at_end() {
    skip_blanks();
    return pos_ == line_.size();
  }

  // A double-quoted string with C escapes (\n \r \t \" \\ \uXXXX).
  std::optional<std::string> quoted() {
    if (!take('"')) return std::nullopt;
    std::string out;
    while (pos_ < line_.size()) {
      char c = line_[pos_++];
      if (c == '"') return out;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (pos_ == line_.size()) return std::nullopt;
      char e = line_[pos_++];
      switch (e) {
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case 'u': {
          // Checked first, so the loop can read four digits without passing the end of the line.
          if (pos_ + 4 > line_.size()) return std::nullopt;
          uint32_t code = 0;
          for (int i = 0; i < 4; ++i) {
            const int d = hex_digit(line_[pos_++]);
            if (d < 0) return std::nullopt;
            code = code * 16 + static_cast<uint32_t>(d);
          }
          AppendUTF8(static_cast<char32_t>(code), out);
          break;
        }
        // An unknown escape stands for the character itself: \q gives q.
        default: out += e; break;
      }
    }
    // The line ended before the closing quote.
    return std::nullopt;
  }

 private:
  std::string_view line_;
  std::size_t pos_ = 0;
};

}  // namespace

std::map<std::string, std::string> ParseStringsTable(std::string_view table) {
  std::map<std::string, std::string> entries;
  std::size_t start = 0;
  while (start < table.size()) {
    std::size_t end = table.find('\n', start);
    if (end == std::string_view::npos) end = table.size();
    LineReader line(table.substr(start, end - start));
    // Advanced before parsing, because each continue below skips the rest of the loop body.
    start = end + 1;
    auto key = line.quoted();
    if (!key || !line.take('=')) continue;
    auto value = line.quoted();
    if (!value || !line.take(';') || !line.at_end()) continue;
    // A key that appears twice keeps its last value.
    entries[*key] = *value;
  }
  return entries;
}

std::string BundleString(const std::string& key, const std::string& default_value) {
  // Built once, on the first call, even when several threads arrive together; afterwards it is
  // only read and needs no lock.
  static const std::map<std::string, std::string> table =
      ParseStringsTable(std::string_view(kLocalizableStrings, kLocalizableStringsSize));
  auto found = table.find(key);
  return found == table.end() ? default_value : found->second;
}
