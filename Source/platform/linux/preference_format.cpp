#include "platform/linux/preference_format.h"

#include <algorithm>

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

bool needs_escape(unsigned char c, bool escape_equals) {
  return c < 0x20 || c == 0x7F || c == '\\' || (escape_equals && c == '=');
}

void append_escaped(std::string_view text, bool escape_equals, std::string& out) {
  std::size_t plain_start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (!needs_escape(c, escape_equals)) continue;
    out.append(text, plain_start, i - plain_start);
    plain_start = i + 1;
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        out += "\\x";
        out += kHexDigits[c >> 4];
        out += kHexDigits[c & 0xF];
    }
  }
  out.append(text, plain_start, text.size() - plain_start);
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string unescape(std::string_view text) {
  if (text.find('\\') == std::string_view::npos) return std::string(text);
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    const char e = text[i + 1];
    if (e == '\\') {
      out += '\\';
    } else if (e == 'n') {
      out += '\n';
    } else if (e == 'r') {
      out += '\r';
    } else if (e == 't') {
      out += '\t';
    } else if (e == 'x' && i + 3 < text.size() && hex_value(text[i + 2]) >= 0 &&
               hex_value(text[i + 3]) >= 0) {
      out += static_cast<char>(hex_value(text[i + 2]) * 16 + hex_value(text[i + 3]));
      i += 2;
    } else {
      out += '\\';
      continue;
    }
    ++i;
  }
  return out;
}

}  // namespace

template <class Entries>
auto lower_bound(Entries& entries, const std::string& key) {
  return std::lower_bound(entries.begin(), entries.end(), key,
                          [](const auto& entry, const std::string& k) { return entry.first < k; });
}

std::string SerialisePreferences(const PreferenceEntries& entries) {
  std::size_t size = 0;
  for (const auto& [key, value] : entries) size += key.size() + value.size() + 2;
  std::string out;
  out.reserve(size);
  for (const auto& [key, value] : entries) {
    append_escaped(key, true, out);
    out += '=';
    append_escaped(value, false, out);
    out += '\n';
  }
  return out;
}

PreferenceEntries ParsePreferences(std::string_view text) {
  PreferenceEntries entries;
  entries.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
  while (!text.empty()) {
    const auto end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    const auto equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    entries.emplace_back(unescape(line.substr(0, equals)), unescape(line.substr(equals + 1)));
  }
  const auto by_key = [](const auto& a, const auto& b) { return a.first < b.first; };
  const auto same_key = [](const auto& a, const auto& b) { return a.first == b.first; };
  if (std::adjacent_find(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        return !(a.first < b.first);
      }) != entries.end()) {
    // Written by hand: keep the last value of each key.
    std::reverse(entries.begin(), entries.end());
    std::stable_sort(entries.begin(), entries.end(), by_key);
    entries.erase(std::unique(entries.begin(), entries.end(), same_key), entries.end());
  }
  return entries;
}

const std::string* FindPreference(const PreferenceEntries& entries, const std::string& key) {
  const auto found = lower_bound(entries, key);
  return found != entries.end() && found->first == key ? &found->second : nullptr;
}

void SetPreferenceEntry(PreferenceEntries& entries, const std::string& key,
                        const std::string& value) {
  const auto found = lower_bound(entries, key);
  if (found != entries.end() && found->first == key) {
    found->second = value;
  } else {
    entries.emplace(found, key, value);
  }
}

void ErasePreferenceEntry(PreferenceEntries& entries, const std::string& key) {
  const auto found = lower_bound(entries, key);
  if (found != entries.end() && found->first == key) entries.erase(found);
}
