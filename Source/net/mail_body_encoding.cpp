#include "net/mail_body_encoding.h"

#include "crypto/base64.h"
#include "crypto/hex.h"

namespace {

constexpr std::size_t kMaxLineOctets = 998;    // RFC 5322, without the CR LF
constexpr std::size_t kMaxEncodedLine = 76;    // RFC 2045, the soft break's "=" included
constexpr std::size_t kBase64LineLength = 76;

// Calls line(text) for each line of crlf_text, and between two of them line_end().
template <class Line, class LineEnd>
void for_each_line(std::string_view crlf_text, Line line, LineEnd line_end) {
  for (std::size_t at = 0;;) {
    const std::size_t end = crlf_text.find("\r\n", at);
    line(crlf_text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
    if (end == std::string_view::npos) return;
    line_end();
    at = end + 2;
  }
}

void encode_line(std::string_view line, std::string& out) {
  std::size_t column = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const auto byte = static_cast<unsigned char>(line[i]);
    const bool last = i + 1 == line.size();
    // Blanks at a line's end are taken away by readers: they are encoded there.
    const bool literal = (byte >= 33 && byte <= 126 && byte != '=') || ((byte == ' ' || byte == '\t') && !last);
    const std::size_t width = literal ? 1 : 3;
    // Room for the "=" of a soft break, unless this is the line's last character.
    if (column + width > (last ? kMaxEncodedLine : kMaxEncodedLine - 1)) {
      out += "=\r\n";
      column = 0;
    }
    if (literal) {
      out += static_cast<char>(byte);
    } else {
      out += '=';
      out += hex_upper(&byte, 1);
    }
    column += width;
  }
}

}  // namespace

std::string WithCrlfLineEnds(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 32);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      out += "\r\n";
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += c;
    }
  }
  return out;
}

bool NeedsTransferEncoding(std::string_view crlf_text) {
  bool needed = false;
  for_each_line(
      crlf_text,
      [&](std::string_view line) {
        if (line.size() > kMaxLineOctets) needed = true;
        for (const char c : line)
          if (static_cast<unsigned char>(c) >= 0x80 || c == '\0') needed = true;
      },
      [] {});
  return needed;
}

std::string QuotedPrintable(std::string_view crlf_text) {
  std::string out;
  out.reserve(crlf_text.size() + crlf_text.size() / 4);
  for_each_line(
      crlf_text, [&](std::string_view line) { encode_line(line, out); }, [&] { out += "\r\n"; });
  return out;
}

std::string Base64Lines(const std::vector<char>& bytes) {
  const std::string encoded = Base64_Encode(bytes);
  std::string out;
  out.reserve(encoded.size() + 2 * (encoded.size() / kBase64LineLength));
  for (std::size_t at = 0; at < encoded.size(); at += kBase64LineLength) {
    if (at != 0) out += "\r\n";
    out.append(encoded, at, kBase64LineLength);
  }
  return out;
}
