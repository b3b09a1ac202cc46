// The text form of one preference domain: one "key=value" line per entry, in the order the
// keys were first set. Backslash, line breaks, tab and other control bytes are written as C
// escapes ("\\", "\n", "\r", "\t", "\xHH"), and so is "=" inside a key, so the first "="
// of a line ends the key. Other bytes (UTF-8 included) are written as they are.
//
// Every change rereads and rewrites a whole domain, so changes work on the text itself
// (one scan, one splice) rather than building a table. Lines without "=" are skipped and
// unknown escapes read as written, so a file edited by hand still loads.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The value of the first line whose key is key.
std::optional<std::string> FindPreference(std::string_view text, const std::string& key);
// The text with key set to value: its line replaced in place, or a new line at the end.
std::string WithPreference(std::string_view text, const std::string& key, const std::string& value);
// The text without any line for key.
std::string WithoutPreference(std::string_view text, const std::string& key);
// Every entry in file order.
std::vector<std::pair<std::string, std::string>> ParsePreferences(std::string_view text);
