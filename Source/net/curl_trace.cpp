#include "net/curl_trace.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>
#include <utility>

#include "net/held_secrets.h"
#include "net/secret_masking.h"
#include "net/secret_values.h"

thread_local CurlTrace g_curl_trace;

namespace {

// Indexed by libcurl's curl_infotype, so the order must follow that enum; entry 0 is informational
// text, which record handles before the lookup.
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

// The word must be given in capitals, since only the line's characters are converted, and the
// position must not exceed the line's size, or the unsigned subtraction wraps.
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
      // Looking ahead ends the row together with its line, so 64 characters followed by CRLF leave
      // no empty row behind. For "ab\r\ncd", c is 1 at the b, next becomes 0 + 1 + 3 = 4, and the
      // second row starts with 0004.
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
  records_.clear();
  secrets_.clear();
  thread_secrets_taken_ = false;
  shown_[0] = shown_[1] = 0;
  left_out_[0] = left_out_[1] = 0;
  in_auth_exchange_ = false;
  for (int direction = 0; direction < 2; ++direction) {
    form_body_[direction] = false;
    form_fields_[direction].reset();
  }
}

void CurlTrace::add_secrets(const std::vector<std::string>& secrets, bool of_thread) {
  thread_secrets_taken_ = thread_secrets_taken_ || of_thread;
  secrets_.insert(secrets_.end(), secrets.begin(), secrets.end());
}

void CurlTrace::record(int kind, const char* data, size_t size) {
  if (kind == CURLINFO_TEXT) {
    std::string line(data, size);
    mask_info_text(line);
    records_.push_back({kind, std::move(line), size});
    return;
  }
  if (kind < CURLINFO_HEADER_IN || kind > CURLINFO_SSL_DATA_OUT) return;
  if (kind == CURLINFO_HEADER_IN || kind == CURLINFO_HEADER_OUT) {
    std::string block(data, size);
    mask_commands(block, kind == CURLINFO_HEADER_OUT);
    records_.push_back({kind, std::move(block), size});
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
  std::string bytes(data, shown);
  // A TLS record is no body; the body of a plain transfer is.
  if (form_body_[direction] && (kind == CURLINFO_DATA_IN || kind == CURLINFO_DATA_OUT))
    form_fields_[direction].mask(bytes.data(), bytes.size());
  records_.push_back({kind, std::move(bytes), size});
}

void CurlTrace::write_record(std::string& out, const Record& record, const char* bytes) const {
  if (record.kind == kNote) {
    out.append(bytes, record.bytes.size());
    return;
  }
  if (record.kind == CURLINFO_TEXT) {
    out += "== Info: ";
    out.append(bytes, record.bytes.size());
    return;
  }
  out += kLabels[record.kind];
  out += ", ";
  out += std::to_string(record.size);
  out += " bytes (";
  if (record.size == 0) {
    out += "00";
  } else {
    out += "0x";
    append_hex(out, record.size, 1);
  }
  out += ")\r";
  append_trace_rows(out, bytes, record.bytes.size());
}

std::string CurlTrace::text(const std::vector<std::string>& more_secrets) const {
  std::vector<std::string> secrets = secrets_;
  secrets.insert(secrets.end(), more_secrets.begin(), more_secrets.end());
  const std::vector<std::string> forms = secret_forms(secrets);
  // The chunks of each kind are masked as one text: a secret cut between two chunks is
  // found all the same, also where records of other kinds stand between them (over TLS,
  // the bytes of each TLS record come between the data chunks). Where the data limit cut a
  // chunk, the beginning of a secret before the cut is masked too.
  constexpr int kKinds = CURLINFO_SSL_DATA_OUT - kNote + 1;
  std::string joined[kKinds];
  std::vector<std::pair<int, std::size_t>> cuts;  // kind, end of the cut chunk in its text
  for (const Record& record : records_) {
    std::string& of_kind = joined[record.kind - kNote];
    of_kind += record.bytes;
    if (record.bytes.size() < record.size) cuts.emplace_back(record.kind - kNote, of_kind.size());
  }
  for (std::string& of_kind : joined) mask_secret_values(of_kind, forms);
  for (const auto& [kind, end] : cuts) mask_secret_cut_at(joined[kind], end, forms);
  std::string out;
  const char* at[kKinds];
  for (int kind = 0; kind < kKinds; ++kind) at[kind] = joined[kind].data();
  for (const Record& record : records_) {
    const char*& bytes = at[record.kind - kNote];
    write_record(out, record, bytes);
    bytes += record.bytes.size();
  }
  return out;
}

void CurlTrace::finish() {
  static constexpr const char* kLeftOut[] = {"<= Recv data, ", "=> Send data, "};
  for (int direction = 0; direction < 2; ++direction) {
    if (left_out_[direction] == 0) continue;
    std::string note = kLeftOut[direction];
    note += std::to_string(left_out_[direction]);
    note += " bytes left out of the trace\r";
    records_.push_back({kNote, std::move(note), 0});
    left_out_[direction] = 0;
  }
}

// Masks, line by line, what carries a credential: secret header values (of sent headers by
// the request headers' rule), URL credentials, the FTP password command, and the SASL
// exchange of a mail login (its Base64 holds the password).
void CurlTrace::mask_commands(std::string& block, bool outgoing) {
  const int direction = outgoing ? 1 : 0;
  if (outgoing) {  // a request's header comes whole: a new body follows
    form_body_[1] = false;
    form_fields_[1].reset();
  }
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
      if (!outgoing && starts_with_word(block, start, "HTTP/")) {  // a new response
        form_body_[0] = false;
        form_fields_[0].reset();
      }
      if (starts_with_word(block, start, "CONTENT-TYPE:")) {
        size_t value = start + 13;
        while (value < content_end && (block[value] == ' ' || block[value] == '\t')) ++value;
        form_body_[direction] = starts_with_word(block, value, "APPLICATION/X-WWW-FORM-URLENCODED");
        form_fields_[direction].reset();
      }
      mask_secret_header_line(block.data() + start, end - start, outgoing);
    }
    start = end;
  }
}

int DebugTraceCallback(CURL*, curl_infotype kind, char* data, size_t size, void*) {
  try {
    if (!g_curl_trace.has_thread_secrets()) g_curl_trace.add_secrets(HeldSecrets(), true);
    g_curl_trace.record(kind, data, size);
  } catch (...) {  // the trace never fails a transfer
  }
  return 0;
}
