#include "net/curl_trace.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>

#include "net/secret_masking.h"

thread_local CurlTrace g_curl_trace;

namespace {

constexpr const char* kLabels[] = {nullptr,           "<= Recv header",   "=> Send header",
                                   "<= Recv data",    "=> Send data",     "<= Recv SSL data",
                                   "=> Send SSL data"};

constexpr char kHex[] = "0123456789abcdef";

void append_hex(std::string& out, uint64_t value, int min_digits) {
  char digits[16];
  int n = 0;
  do {
    digits[n++] = kHex[value & 0xf];
    value >>= 4;
  } while (value);
  for (int pad = n; pad < min_digits; ++pad) out += '0';
  while (n) out += digits[--n];
}

bool starts_with_word(const std::string& line, size_t at, std::string_view word) {
  if (line.size() - at < word.size()) return false;
  for (size_t k = 0; k < word.size(); ++k)
    if (std::toupper(static_cast<unsigned char>(line[at + k])) != word[k]) return false;
  return true;
}

}  // namespace

void append_trace_rows(std::string& out, const char* data, size_t size) {
  const auto is_crlf = [&](size_t at) {
    return at + 1 < size && data[at] == '\r' && data[at + 1] == '\n';
  };
  size_t i = 0;
  while (i < size) {
    append_hex(out, i, 4);
    out += ": ";
    size_t next = i + 64;
    for (size_t c = 0; c < 64 && i + c < size; ++c) {
      if (is_crlf(i + c)) {
        next = i + c + 2;
        break;
      }
      const unsigned char byte = static_cast<unsigned char>(data[i + c]);
      out += byte >= 0x20 && byte <= 0x7f ? static_cast<char>(byte) : '.';
      if (is_crlf(i + c + 1)) {
        next = i + c + 3;
        break;
      }
    }
    out += '\r';
    i = next;
  }
}

void CurlTrace::reset() noexcept {
  text_.clear();
  shown_[0] = shown_[1] = 0;
  left_out_[0] = left_out_[1] = 0;
  in_auth_exchange_ = false;
}

void CurlTrace::record(int kind, const char* data, size_t size) {
  if (kind == CURLINFO_TEXT) {
    std::string line(data, size);
    mask_info_text(line);
    text_ += "== Info: ";
    text_ += line;
    return;
  }
  if (kind < CURLINFO_HEADER_IN || kind > CURLINFO_SSL_DATA_OUT) return;
  const char* label = kLabels[kind];
  if (kind == CURLINFO_HEADER_IN || kind == CURLINFO_HEADER_OUT) {
    std::string block(data, size);
    mask_commands(block, kind == CURLINFO_HEADER_OUT);
    write_record(label, block.data(), size, size);
    return;
  }
  const int direction = kind == CURLINFO_DATA_IN || kind == CURLINFO_SSL_DATA_IN ? 0 : 1;
  if (shown_[direction] >= kDataLimit) {  // no label either: a long body stays small
    left_out_[direction] += size;
    return;
  }
  const size_t shown = std::min(size, kDataLimit - shown_[direction]);
  shown_[direction] += shown;
  left_out_[direction] += size - shown;
  write_record(label, data, size, shown);
}

void CurlTrace::write_record(const char* label, const char* data, size_t size, size_t shown) {
  text_ += label;
  text_ += ", ";
  text_ += std::to_string(size);
  text_ += " bytes (";
  if (size == 0) {
    text_ += "00";
  } else {
    text_ += "0x";
    append_hex(text_, size, 1);
  }
  text_ += ")\r";
  append_trace_rows(text_, data, shown);
}

void CurlTrace::finish() {
  static constexpr const char* kLeftOut[] = {"<= Recv data, ", "=> Send data, "};
  for (int direction = 0; direction < 2; ++direction) {
    if (left_out_[direction] == 0) continue;
    text_ += kLeftOut[direction];
    text_ += std::to_string(left_out_[direction]);
    text_ += " bytes left out of the trace\r";
    left_out_[direction] = 0;
  }
}

// Masks, line by line, what carries a credential: secret header values (of sent headers by
// the request headers' rule), URL credentials, the FTP password command, and the SASL
// exchange of a mail login (its Base64 holds the password).
void CurlTrace::mask_commands(std::string& block, bool outgoing) {
  size_t start = 0;
  while (start < block.size()) {
    size_t end = block.find('\n', start);
    end = end == std::string::npos ? block.size() : end + 1;
    size_t content_end = end;
    while (content_end > start && (block[content_end - 1] == '\n' || block[content_end - 1] == '\r'))
      --content_end;
    const auto mask_from = [&](size_t from) {
      if (from < content_end) std::fill(block.begin() + from, block.begin() + content_end, '*');
    };
    if (outgoing && starts_with_word(block, start, "PASS ")) {
      mask_from(start + 5);
    } else if (outgoing && starts_with_word(block, start, "AUTH ")) {
      in_auth_exchange_ = true;
      const size_t space = block.find(' ', start + 5);
      if (space != std::string::npos && space < content_end) mask_from(space + 1);
    } else if (outgoing && in_auth_exchange_) {
      mask_from(start);
    } else {
      // A reply other than a challenge ends the exchange; it may still be a secret header.
      if (!outgoing && !starts_with_word(block, start, "334")) in_auth_exchange_ = false;
      mask_secret_header_line(block.data() + start, end - start, outgoing);
    }
    start = end;
  }
}

int DebugTraceCallback(CURL*, curl_infotype kind, char* data, size_t size, void*) {
  try {
    g_curl_trace.record(kind, data, size);
  } catch (...) {  // the trace never fails a transfer
  }
  return 0;
}
