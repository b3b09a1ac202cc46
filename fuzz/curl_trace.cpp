// Fuzzes the transfer trace writer: chunks of every kind, in any order and size. Every
// record and row ends in "\r", no row is longer than 64 characters, a secret header's value
// (of a sent header by the request headers' rule) and a cookie engine's value never show,
// and the data rows stay within their bound per direction.
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "net/curl_trace.h"
#include "net/secret_masking.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

bool is_hex_offset(const std::string& row) {
  const size_t colon = row.find(": ");
  return colon >= 4 && colon != std::string::npos &&
         std::all_of(row.begin(), row.begin() + colon,
                     [](char c) { return std::isdigit(static_cast<unsigned char>(c)) || (c >= 'a' && c <= 'f'); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  CurlTrace trace;
  size_t at = 0;
  size_t text_bytes = 0;
  size_t chunks = 0;
  while (at + 3 <= size) {
    const int kind = data[at] % 8;
    // Lengths up to 64 KiB, some chunks repeated so the data bound is reached.
    const size_t length = std::min<size_t>((data[at + 1] << 8 | data[at + 2]), size - at - 3);
    const int repeat = kind >= CURLINFO_DATA_IN && (data[at] & 0x80) ? 8 : 1;
    std::string chunk(reinterpret_cast<const char*>(data + at + 3), length);
    if (kind == CURLINFO_TEXT) {  // libcurl's informational text: one line ending in LF
      std::replace(chunk.begin(), chunk.end(), '\r', '.');
      std::replace(chunk.begin(), chunk.end(), '\n', '.');
      chunk += '\n';
    }
    for (int r = 0; r < repeat; ++r) {
      trace.record(kind, chunk.data(), chunk.size());
      ++chunks;
      if (kind <= CURLINFO_HEADER_OUT) text_bytes += chunk.size();
    }
    at += 3 + length;
  }
  trace.finish();
  const std::string& text = trace.text();
  // Header and info text: at most a label and 8 characters of row prefix per byte, plus
  // the bounded data rows.
  check(text.size() <= chunks * 48 + text_bytes * 9 + 2 * (CurlTrace::kDataLimit * 2) + 200);

  size_t start = 0;
  bool in_header = false;
  bool sent = false;
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    const std::string row = text.substr(start, end - start);
    if (row.rfind("<= ", 0) == 0 || row.rfind("=> ", 0) == 0 || row.rfind("== ", 0) == 0) {
      in_header = row.find(" header, ") != std::string::npos;
      sent = row.rfind("=> ", 0) == 0;
    }
    // A cookie-engine line shows no byte of the cookie's value.
    for (const char* prefix : {"== Info: Added cookie ", "== Info: Replaced cookie "}) {
      if (row.rfind(prefix, 0) != 0) continue;
      const size_t open = row.find("=\"", std::char_traits<char>::length(prefix));
      const size_t close = row.rfind("\" for domain ");
      if (open != std::string::npos && close != std::string::npos && close >= open + 2)
        check(row.find_first_not_of('*', open + 2) >= close);
    }
    if (is_hex_offset(row)) {
      const std::string content = row.substr(row.find(": ") + 2);
      check(content.size() <= 64);
      const size_t colon = content.find(':');
      // The first row of a header record starts a line; a secret header's value is masked.
      if (in_header && row.rfind("0000: ", 0) == 0 && colon != std::string::npos && colon > 0 &&
          (is_secret_header(content.substr(0, colon)) ||
           // A "." may stand for a line break: the name is only known without one.
           (sent && content.find('.') > colon && is_secret_request_header(content.substr(0, colon))))) {
        // Masked up to the line's end; a lone LF ends a line without ending the row, and
        // shows as "." (a "." of the value itself would have become "*").
        const std::string value = content.substr(colon + 1);
        const size_t shown = value.find_first_not_of(" *");
        check(shown == std::string::npos || value[shown] == '.');
      }
    }
    start = end + 1;
  }
  return 0;
}
