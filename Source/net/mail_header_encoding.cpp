#include "net/mail_header_encoding.h"

#include <algorithm>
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
// The longest word (quotes included) a display name keeps as written: a line of 998 octets
// (RFC 5322) holds it after the longest address field's name and the list's comma.
constexpr std::size_t kLongestHeaderWord = 980;
constexpr std::size_t kLongestListLead = sizeof "Reply-To: " - 1;  // an entry's first line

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

// Neither line of a fold may be blank alone: a non-blank before and after the blank.
bool usable_fold(std::string_view value, std::size_t at) {
  return at > 0 && at + 1 < value.size() && is_blank(value[at]) && !is_blank(value[at - 1]) &&
         !is_blank(value[at + 1]);
}

// The positions an address list may be folded before: the blanks after its commas, and
// inside an entry that would not fit a line of its own (after the field name when it is the
// first), its other blanks (in a display name too: a quoted string may be folded).
std::vector<std::size_t> list_fold_points(std::string_view value, std::size_t lead) {
  std::vector<std::size_t> entry_starts = {0};
  for (const std::size_t comma : AddressListCommas(value))
    if (usable_fold(value, comma + 1)) entry_starts.push_back(comma + 1);
  entry_starts.push_back(value.size());
  const auto blanks = AddressListBlanks(value);
  std::vector<std::size_t> points;
  auto blank = blanks.begin();
  for (std::size_t e = 0; e + 1 < entry_starts.size(); ++e) {
    const std::size_t start = entry_starts[e];
    const std::size_t end = entry_starts[e + 1];
    if (start != 0) points.push_back(start);
    const bool too_long = end - start + (start == 0 ? lead : 0) > kMaxHeaderLine;
    for (; blank != blanks.end() && *blank < end; ++blank)
      if (too_long && *blank > start && usable_fold(value, *blank)) points.push_back(*blank);
  }
  return points;
}

// The positions the value may be folded before.
std::vector<std::size_t> fold_points(std::string_view value, FoldAt where, std::size_t lead) {
  if (where == FoldAt::list_commas) return list_fold_points(value, lead);
  std::vector<std::size_t> points;
  for (std::size_t at = 0; at < value.size(); ++at)
    if (usable_fold(value, at)) points.push_back(at);
  return points;
}

// RFC 2045's token: printable ASCII but the blank and the tspecials.
bool is_mime_token_char(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte > 0x20 && byte < 0x7F && std::string_view("()<>@,;:\\\"/[]?=").find(c) == std::string_view::npos;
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

std::string EncodedWords(std::string_view text, std::size_t first_width) {
  if (text.empty()) return encoded_word(text);
  std::string out;
  std::size_t limit = bytes_in_word(std::min(first_width, kMaxEncodedWord));
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = whole_characters(text, at, limit);
    if (at != 0) out += ' ';
    out += encoded_word(text.substr(at, length));
    at += length;
    limit = bytes_in_word(kMaxEncodedWord);
  }
  return out;
}

std::string SubjectEncodedWords(std::string_view subject) {
  return EncodedWords(subject, kMaxHeaderLine - kSubjectLead);
}

std::string AddressEntryForHeader(const std::string& entry) {
  const std::size_t angle = AngleAddressStart(entry);
  if (angle == std::string::npos || angle == 0) return entry;
  const std::string_view name(entry.data(), angle);
  bool long_word = false;
  for (std::size_t start = 0; start < name.size();) {
    std::size_t end = start;
    while (end < name.size() && !is_blank(name[end])) ++end;
    long_word = long_word || end - start > kLongestHeaderWord;
    start = end + 1;
  }
  if (!long_word) return entry;
  // The name as it reads: quotes dropped, quoted pairs resolved, trimmed. Encoded words may
  // not stand inside a quoted string, so the whole name becomes encoded words.
  std::string shown;
  bool quoted = false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] == '"') {
      quoted = !quoted;
    } else {
      if (quoted && name[i] == '\\' && i + 1 < name.size()) ++i;
      shown += name[i];
    }
  }
  const auto first = shown.find_first_not_of(" \t");
  const auto last = shown.find_last_not_of(" \t");
  shown = first == std::string::npos ? std::string() : shown.substr(first, last - first + 1);
  return EncodedWords(shown, kMaxHeaderLine - kLongestListLead) + " " + entry.substr(angle);
}

std::string FoldedField(std::string_view name, std::string_view value, FoldAt where) {
  std::string out;
  out.reserve(name.size() + value.size() + 16);
  out.append(name).append(": ");
  std::size_t column = out.size();
  std::size_t start = 0;
  auto points = fold_points(value, where, column);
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

bool IsMediaType(std::string_view type) {
  std::size_t at = 0;
  const auto blanks = [&] {
    while (at < type.size() && is_blank(type[at])) ++at;
  };
  const auto token = [&] {
    const std::size_t start = at;
    while (at < type.size() && is_mime_token_char(type[at])) ++at;
    return at > start;
  };
  blanks();
  if (!token() || at >= type.size() || type[at++] != '/' || !token()) return false;
  for (blanks(); at < type.size(); blanks()) {
    if (type[at++] != ';') return false;
    blanks();
    if (!token() || at >= type.size() || type[at++] != '=') return false;
    if (at < type.size() && type[at] == '"') {  // a quoted string
      for (++at; at < type.size() && type[at] != '"'; ++at)
        if (type[at] == '\\') ++at;
      if (at >= type.size()) return false;
      ++at;
    } else if (!token()) {
      return false;
    }
  }
  return true;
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
