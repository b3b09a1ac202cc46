// The mail message builder on arbitrary addresses, headers and bodies: a build either is
// refused for a line break or gives one message whose top header holds exactly the fields
// the builder wrote (folded lines start with a blank), CR LF line ends only, body lines
// within 998 octets, a subject whose encoded words give the subject back, and the closing
// boundary with the message's own CR LF; no envelope address holds a line break. The
// encoding steps are checked on the same input: quoted-printable and folding give their
// text back, and a MIME parameter is printable ASCII that reads back as its value.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <strings.h>
#include <string>
#include <vector>

#include "core/errors.h"
#include "crypto/base64.h"
#include "net/mail_addresses.h"
#include "net/mail_body_encoding.h"
#include "net/mail_header_encoding.h"
#include "net/mail_message.h"

namespace {

std::vector<std::string> split_fields(const uint8_t* data, size_t size, size_t count) {
  std::vector<std::string> fields(count);
  size_t field = 0;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0 && field + 1 < count) {
      ++field;
    } else {
      fields[field] += static_cast<char>(data[i]);
    }
  }
  return fields;
}

// Aborts with the line of the check that failed.
void check_at(bool condition, int line) {
  if (condition) return;
  std::fprintf(stderr, "mail_message: check at line %d failed\n", line);
  std::abort();
}
#define check(condition) check_at((condition), __LINE__)

std::vector<std::string> lines_of(const std::string& crlf_text) {
  std::vector<std::string> lines;
  for (size_t at = 0;;) {
    const auto end = crlf_text.find("\r\n", at);
    lines.push_back(crlf_text.substr(at, end == std::string::npos ? end : end - at));
    if (end == std::string::npos) return lines;
    at = end + 2;
  }
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  check(false);
  return 0;
}

std::string decode_quoted_printable(const std::string& encoded) {
  std::string out;
  const auto lines = lines_of(encoded);
  for (size_t n = 0; n < lines.size(); ++n) {
    const std::string& line = lines[n];
    check(line.size() <= 76);
    check(line.empty() || (line.back() != ' ' && line.back() != '\t'));
    bool soft = false;
    for (size_t i = 0; i < line.size(); ++i) {
      const auto c = static_cast<unsigned char>(line[i]);
      check((c >= 32 && c < 127) || c == '\t');
      if (c != '=') {
        out += line[i];
      } else if (i + 1 == line.size()) {
        soft = true;
      } else {
        check(i + 2 < line.size());
        out += static_cast<char>(hex_value(line[i + 1]) * 16 + hex_value(line[i + 2]));
        i += 2;
      }
    }
    if (!soft && n + 1 < lines.size()) out += "\r\n";
  }
  return out;
}

// An encoded word; in a header of its own at most 75 characters (one inside a quoted
// parameter is not bound to that).
std::string decode_word(const std::string& word, size_t longest = 75) {
  check(word.size() <= longest && word.rfind("=?utf-8?B?", 0) == 0 && word.size() >= 12 &&
        word.compare(word.size() - 2, 2, "?=") == 0);
  const auto bytes = Base64_Decode(word.substr(10, word.size() - 12));
  return {bytes.begin(), bytes.end()};
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Unfolds and checks that a line over 78 characters had no blank to fold at (when any
// blank may be one).
std::string check_folded(const std::string& field, size_t value_start, bool at_blanks) {
  check(field.size() >= 2 && field.compare(field.size() - 2, 2, "\r\n") == 0);
  auto lines = lines_of(field);
  lines.pop_back();
  std::string unfolded;
  for (size_t n = 0; n < lines.size(); ++n) {
    const std::string& line = lines[n];
    const size_t from = n == 0 ? value_start : 1;
    if (n > 0) check(line.size() >= 2 && is_blank(line[0]) && !is_blank(line[1]));
    if (at_blanks && line.size() > 78)
      for (size_t p = from + 1; p + 1 < line.size(); ++p)
        check(!(is_blank(line[p]) && !is_blank(line[p - 1]) && !is_blank(line[p + 1])));
    unfolded += line;
  }
  return unfolded + "\r\n";
}

void check_parameter(const std::string& value) {
  const std::string parameter = MimeParameter("filename", value);
  for (const char c : parameter) check((c >= 32 && c < 127) || c == '\t');
  check(parameter.rfind("filename=\"", 0) == 0);
  std::string quoted;
  size_t i = 10;
  for (; i < parameter.size() && parameter[i] != '"'; ++i) {
    if (parameter[i] == '\\') ++i;
    check(i < parameter.size());
    quoted += parameter[i];
  }
  check(i < parameter.size());
  const std::string rest = parameter.substr(i + 1);
  if (rest.empty()) {
    check(quoted == value);
    return;
  }
  check(decode_word(quoted, std::string::npos) == value);
  check(rest.rfind("; filename*=utf-8''", 0) == 0);
  std::string decoded;
  for (size_t at = 19; at < rest.size(); ++at) {
    if (rest[at] == '%') {
      check(at + 2 < rest.size());
      decoded += static_cast<char>(hex_value(rest[at + 1]) * 16 + hex_value(rest[at + 2]));
      at += 2;
    } else {
      decoded += rest[at];
    }
  }
  check(decoded == value);
}

void check_encoding_steps(const std::vector<std::string>& f) {
  const std::string crlf = WithCrlfLineEnds(f[3]);
  for (size_t at = 0; at < crlf.size(); ++at) {
    if (crlf[at] == '\r') check(at + 1 < crlf.size() && crlf[at + 1] == '\n');
    if (crlf[at] == '\n') check(at > 0 && crlf[at - 1] == '\r');
  }
  check(decode_quoted_printable(QuotedPrintable(crlf)) == crlf);
  check_parameter(f[8]);
  if (f[9].find_first_of("\r\n") == std::string::npos) {
    check(check_folded(FoldedField("X-Fuzz", f[9], FoldAt::blanks), 8, true) == "X-Fuzz: " + f[9] + "\r\n");
    check(check_folded(FoldedField("To", f[9], FoldAt::list_commas), 4, false) == "To: " + f[9] + "\r\n");
  }
}

// The top header: the fields the builder wrote, continuation lines starting with one
// blank, and a subject whose encoded words give the subject back.
void check_top_header(const std::string& top, const std::vector<std::string>& f, const std::set<std::string>& names) {
  // A custom Subject stands in the place of the message's own.
  const bool own_subject = strcasecmp(f[8].c_str(), "Subject") != 0;
  size_t fields = 0;
  std::string subject_lines;
  bool in_subject = false;
  for (const auto& line : lines_of(top.substr(0, top.size() - 2))) {
    if (!line.empty() && is_blank(line[0])) {  // a continuation line
      check(fields > 0 && line.size() > 1 && !is_blank(line[1]));
      if (in_subject) subject_lines += line;
      continue;
    }
    const auto colon = line.find(": ");
    check(colon != std::string::npos);
    const std::string name = line.substr(0, colon);
    check(names.count(name) == 1);
    in_subject = own_subject && name == "Subject" && subject_lines.empty();
    if (in_subject) {
      check(line.size() <= 78);
      subject_lines = line.substr(colon + 2);
    }
    ++fields;
  }
  // Content-Type, To, From, Subject, Mime-Version, Date, the custom one, CC and Reply-To
  // when given.
  check(fields >= 6 && fields <= 9);
  if (!own_subject) return;
  std::string subject;
  for (size_t at = 0; at <= subject_lines.size();) {
    auto space = subject_lines.find(' ', at);
    if (space == std::string::npos) space = subject_lines.size();
    subject += decode_word(subject_lines.substr(at, space - at));
    at = space + 1;
  }
  check(subject == f[2]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto f = split_fields(data, size, 10);
  check_encoding_steps(f);
  MailHeaders headers;
  if (!f[8].empty()) headers[f[8]] = f[9];
  std::set<std::string> names = {"Content-Type", "To", "From", "Subject", "Mime-Version", "Date",
                                 "CC", "Reply-To"};
  names.insert(f[8]);
  std::string text;
  std::vector<std::string> recipients;
  try {
    VLSMTPEmailMessage m(f[0], f[1], f[2], f[3], headers);
    m.set_cc_addresses(f[4]);
    m.set_bcc_addresses(f[5]);
    m.set_reply_to(f[6]);
    m.set_html_alternative(f[7]);
    recipients = m.envelope_recipients();
    recipients.push_back(m.envelope_sender());
    text = m.as_string();
  } catch (const VLPlugin_Exception& e) {
    check(e.code() == kMailLineBreak);
    check(headers.empty());
    return 0;
  } catch (const std::exception&) {
    // mimetic's parser raises on some malformed texts: the call fails (-1).
    check(headers.empty());
    return 0;
  }
  check(headers.empty());
  for (const auto& r : recipients) check(r.find_first_of("\r\n") == std::string::npos);
  for (size_t at = 0; at < text.size(); ++at) {
    if (text[at] == '\r') check(at + 1 < text.size() && text[at + 1] == '\n');
    if (text[at] == '\n') check(at > 0 && text[at - 1] == '\r');
  }

  const auto end = text.find("\r\n\r\n");
  check(end != std::string::npos);
  // A custom header name that is no token is refused, so every top header reads back.
  check(f[8].find_first_of(" \t:") == std::string::npos);
  check_top_header(text.substr(0, end + 2), f, names);
  for (const auto& line : lines_of(text.substr(end + 2))) check(line.size() <= 998);

  const auto b = text.find("\r\n--", end);
  check(b == end + 2);
  const std::string boundary = text.substr(b + 2, text.find("\r\n", b + 2) - b - 2);
  check(text.size() > boundary.size() + 6 &&
        text.compare(text.size() - boundary.size() - 6, std::string::npos, boundary + "--\r\n\r\n") == 0);
  return 0;
}
