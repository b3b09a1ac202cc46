/*
 * Reads and edits preference text by scanning it line by line instead of building a table. The
 * lookup, both edits and the full listing share one scanner, which hands each entry to a callback
 * together with its byte offsets, so an edit can copy the untouched text around it verbatim. Keys
 * and values stay escaped during the scan and are decoded only when a comparison or a result needs
 * it. Nothing here does I/O or keeps state between calls.
 */
#include "platform/linux/preference_format.h"

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// c must be unsigned: as a negative char, each byte of a multi-byte UTF-8 character would pass the
// c < 0x20 test and be escaped.
bool needs_escape(unsigned char c, bool escape_equals) {
  return c < 0x20 || c == 0x7F || c == '\\' || (escape_equals && c == '=');
}

// Copies runs of plain bytes in one append and breaks the run only at a byte to escape. For "a",
// tab, "b" it appends "a", then the two characters \t, and the append after the loop adds "b".
void append_escaped(std::string_view text, bool escape_equals, std::string& out) {
  std::size_t plain_start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (!needs_escape(c, escape_equals)) continue;
    out.append(text, plain_start, i - plain_start);
    plain_start = i + 1;
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        // Two digits in every case, as unescape expects: "=" in a key (0x3D) becomes \x3d.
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
    // A backslash that ends the text has nothing to escape and stays as it is.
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
      // \x41 gives 4 * 16 + 1 = 65, "A". The two digits are skipped here, the "x" by the ++i below
      // and the backslash by the loop.
      out += static_cast<char>(hex_value(text[i + 2]) * 16 + hex_value(text[i + 3]));
      i += 2;
    } else {
      // Only the backslash is written; without the ++i, the next round copies the character after
      // it as plain text.
      out += '\\';
      continue;
    }
    ++i;
  }
  return out;
}

std::string entry_line(const std::string& key, const std::string& value) {
  std::string line;
  line.reserve(key.size() + value.size() + 2);
  append_escaped(key, true, line);
  line += '=';
  // "=" may stay bare in a value, because the scan splits a line at its first "=" only.
  append_escaped(value, false, line);
  line += '\n';
  return line;
}

struct Line {
  std::size_t begin, end;       // end includes the line feed, when there is one
  std::string_view key, value;  // as written (escaped)
};

// Calls visit for every entry line until it answers false.
template <class Visit>
void for_each_entry(std::string_view text, Visit&& visit) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    const auto feed = text.find('\n', begin);
    const std::size_t end = feed == std::string_view::npos ? text.size() : feed + 1;
    const std::string_view line =
        text.substr(begin, (feed == std::string_view::npos ? end : feed) - begin);
    const auto equals = line.find('=');
    // The offsets cover the line feed but the views do not, so cutting begin to end removes a
    // whole line.
    if (equals != std::string_view::npos &&
        !visit(Line{begin, end, line.substr(0, equals), line.substr(equals + 1)}))
      return;
    begin = end;
  }
}

// Whether a key as written names key (escaped_key: key as this file writes it). Only a
// key written with escapes needs decoding, since a hand-written one may spell a byte
// differently.
bool names_key(std::string_view written, const std::string& key, const std::string& escaped_key) {
  if (written.find('\\') == std::string_view::npos) return written == escaped_key;
  return unescape(written) == key;
}

std::string escaped(const std::string& key) {
  std::string out;
  append_escaped(key, true, out);
  return out;
}

}  // namespace

std::optional<std::string> FindPreference(std::string_view text, const std::string& key) {
  const std::string escaped_key = escaped(key);
  std::optional<std::string> value;
  for_each_entry(text, [&](const Line& line) {
    if (names_key(line.key, key, escaped_key)) value = unescape(line.value);
    // Tests whether a value was found, not whether it is empty, so an empty stored value also ends
    // the search.
    return !value;
  });
  return value;
}

std::string WithPreference(std::string_view text, const std::string& key,
                           const std::string& value) {
  const std::string escaped_key = escaped(key);
  const std::string new_line = entry_line(key, value);
  std::string out;
  out.reserve(text.size() + new_line.size() + 1);
  bool replaced = false;
  for_each_entry(text, [&](const Line& line) {
    if (!names_key(line.key, key, escaped_key)) return true;
    // Only the first matching line is replaced, the one FindPreference reads; any later duplicate
    // stays.
    out.append(text, 0, line.begin);
    out += new_line;
    out.append(text, line.end);
    replaced = true;
    return false;
  });
  if (!replaced) {
    out.assign(text);
    // Without this feed the new entry would run into an unterminated last line: "a=1" would become
    // "a=1b=2".
    if (!out.empty() && out.back() != '\n') out += '\n';
    out += new_line;
  }
  return out;
}

std::string WithoutPreference(std::string_view text, const std::string& key) {
  const std::string escaped_key = escaped(key);
  std::string out;
  out.reserve(text.size());
  std::size_t kept_from = 0;
  for_each_entry(text, [&](const Line& line) {
    if (names_key(line.key, key, escaped_key)) {
      out.append(text, kept_from, line.begin - kept_from);
      kept_from = line.end;
    }
    // Goes on after a match, since a duplicate left behind would become the key's value. Removing
    // a from "a=1\nb=2\na=3\n" moves kept_from to 4, copies bytes 4 to 8 and ends with kept_from
    // at 12.
    return true;
  });
  out.append(text, kept_from);
  return out;
}

std::vector<std::pair<std::string, std::string>> ParsePreferences(std::string_view text) {
  std::vector<std::pair<std::string, std::string>> entries;
  for_each_entry(text, [&](const Line& line) {
    entries.emplace_back(unescape(line.key), unescape(line.value));
    return true;
  });
  return entries;
}
