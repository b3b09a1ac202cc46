#include "net/mail_header_encoding.h"

#include <vector>

#include "crypto/base64.h"
#include "crypto/hex.h"
#include "net/mail_addresses.h"

namespace {

constexpr std::size_t kMaxHeaderLine = 78;  // RFC 5322's recommended line length
constexpr std::size_t kMaxEncodedWord = 75;  // RFC 2047
constexpr char kWordStart[] = "=?utf-8?B?";
constexpr char kWordEnd[] = "?=";
constexpr std::size_t kWordFrame = sizeof kWordStart - 1 + sizeof kWordEnd - 1;
constexpr std::size_t kSubjectLead = sizeof "Subject: " - 1;

// The most bytes whose Base64 fits an encoded word of `width` characters.
constexpr std::size_t bytes_in_word(std::size_t width) { return (width - kWordFrame) / 4 * 3; }

bool is_continuation_byte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// At most `limit` bytes from `at`, ending before a UTF-8 continuation byte; a run of
// continuation bytes longer than the limit (no valid text) is cut at the limit.
std::size_t whole_characters(std::string_view text, std::size_t at, std::size_t limit) {
  if (text.size() - at <= limit) return text.size() - at;
  std::size_t length = limit;
  while (length > 0 && is_continuation_byte(text[at + length])) --length;
  return length == 0 ? limit : length;
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The positions the value may be folded before.
std::vector<std::size_t> fold_points(std::string_view value, FoldAt where) {
  std::vector<std::size_t> points;
  const auto usable = [&](std::size_t at) {
    // Neither line may be blank alone: a non-blank before and after the blank.
    return at > 0 && at + 1 < value.size() && is_blank(value[at]) && !is_blank(value[at - 1]) &&
           !is_blank(value[at + 1]);
  };
  if (where == FoldAt::list_commas) {
    for (const std::size_t comma : AddressListCommas(value))
      if (usable(comma + 1)) points.push_back(comma + 1);
  } else {
    for (std::size_t at = 0; at < value.size(); ++at)
      if (usable(at)) points.push_back(at);
  }
  return points;
}

bool is_plain_parameter_byte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return (byte >= 0x20 && byte < 0x7F) || c == '\t';
}

// RFC 5987's attr-char, the bytes an RFC 2231 value may hold unencoded.
bool is_attribute_char(char c) {
  const auto byte = static_cast<unsigned char>(c);
  if ((byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z')) return true;
  return std::string_view("!#$&+-.^_`|~").find(c) != std::string_view::npos;
}

std::string encoded_word(std::string_view bytes) {
  return kWordStart + Base64_Encode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) + kWordEnd;
}

}  // namespace

std::string SubjectEncodedWords(std::string_view subject) {
  if (subject.empty()) return encoded_word(subject);
  std::string out;
  std::size_t limit = bytes_in_word(kMaxHeaderLine - kSubjectLead);
  for (std::size_t at = 0; at < subject.size();) {
    const std::size_t length = whole_characters(subject, at, limit);
    if (at != 0) out += ' ';
    out += encoded_word(subject.substr(at, length));
    at += length;
    limit = bytes_in_word(kMaxEncodedWord);
  }
  return out;
}

std::string FoldedField(std::string_view name, std::string_view value, FoldAt where) {
  std::string out;
  out.reserve(name.size() + value.size() + 16);
  out.append(name).append(": ");
  std::size_t column = out.size();
  std::size_t start = 0;
  auto points = fold_points(value, where);
  points.push_back(value.size());
  for (const std::size_t point : points) {
    const std::size_t length = point - start;
    if (start != 0 && column + length > kMaxHeaderLine) {
      out += "\r\n";
      column = 0;
    }
    out.append(value.substr(start, length));
    column += length;
    start = point;
  }
  out += "\r\n";
  return out;
}

std::string MimeParameter(std::string_view name, std::string_view value) {
  std::string out(name);
  out += "=\"";
  // A plain value that looks like an encoded word would be decoded by readers: it is
  // encoded itself.
  bool plain = value.find("=?") == std::string_view::npos;
  for (const char c : value) plain = plain && is_plain_parameter_byte(c);
  if (plain) {
    for (const char c : value) {
      if (c == '"' || c == '\\') out += '\\';
      out += c;
    }
    return out += '"';
  }
  out += encoded_word(value);
  out += "\"; ";
  out.append(name).append("*=utf-8''");
  for (const char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    out += is_attribute_char(c) ? std::string(1, c) : '%' + hex_upper(&byte, 1);
  }
  return out;
}
