// The text form of one preference domain: one "key=value" line per entry, sorted by key.
// Backslash, line breaks, tab and other control bytes are written as C escapes ("\\",
// "\n", "\r", "\t", "\xHH"), and so is "=" inside a key, so the first "=" of a line ends
// the key. Other bytes (UTF-8 included) are written as they are.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A domain's entries, sorted by key, each key once. A sorted vector rather than a map:
// every change rereads and rewrites the whole domain, so reading it must be cheap.
using PreferenceEntries = std::vector<std::pair<std::string, std::string>>;

std::string SerialisePreferences(const PreferenceEntries& entries);
// Lines without "=" are skipped and unknown escapes kept as written, so a file edited by
// hand still loads; there, out-of-order lines are sorted and a repeated key keeps its last
// value.
PreferenceEntries ParsePreferences(std::string_view text);

// The value of key; null when there is none.
const std::string* FindPreference(const PreferenceEntries& entries, const std::string& key);
void SetPreferenceEntry(PreferenceEntries& entries, const std::string& key,
                        const std::string& value);
void ErasePreferenceEntry(PreferenceEntries& entries, const std::string& key);
