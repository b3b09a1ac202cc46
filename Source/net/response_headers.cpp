/*
 * Normalises line ends, keeps the lines that begin with the header's name and strips that prefix.
 */
#include "net/response_headers.h"

#include "core/value_list.h"

std::string header_values(const std::string& headers, const std::string& name) {
  std::string text;
  text.reserve(headers.size());
  for (size_t i = 0; i < headers.size(); ++i) {
    // A CR goes only when LF follows; a lone CR inside a value stays.
    if (headers[i] == '\r' && i + 1 < headers.size() && headers[i + 1] == '\n') continue;
    text += headers[i];
  }
  const VLStringList lines(text, "\n", true, false);
  // The blank belongs to the match, so "Name:value" without it is not found.
  const std::string prefix = name + ": ";
  VLStringList kept(std::string(), "\n", false);
  for (const std::string& line : lines.values)
    if (line.size() >= prefix.size() &&
        vl_keys::same_key(std::string_view(line).substr(0, prefix.size()),
                          std::string_view(prefix), false))
      kept.values.push_back(line);
  kept.remove_prefix(prefix);
  std::string joined;
  for (size_t i = 0; i < kept.values.size(); ++i) {
    if (i) joined += '\r';
    joined += kept.values[i];
  }
  return joined;
}
