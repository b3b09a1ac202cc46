// The plug-in's string table (Resources/Localizable.strings, compiled in): one
// `"key" = "value";` per line, UTF-8, C escapes; blank lines and comment lines are skipped.
#pragma once

#include <map>
#include <string>
#include <string_view>

// Parses a table. Lines that do not have the form above are skipped.
std::map<std::string, std::string> ParseStringsTable(std::string_view table);

// The value of key in the compiled-in table, or default_value when the table lacks it.
std::string BundleString(const std::string& key, const std::string& default_value);
