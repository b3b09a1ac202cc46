// The mail message builder on arbitrary addresses, headers and bodies: a build either is
// refused for a line break or gives one message whose top header holds exactly the fields
// the builder wrote, one per line, followed by the parts and the closing boundary; no
// envelope address holds a line break.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "core/errors.h"
#include "net/mail_addresses.h"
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

void check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto f = split_fields(data, size, 10);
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
    // mimetic's address parser raises on some malformed lists: the call fails (-1).
    check(headers.empty());
    return 0;
  }
  check(headers.empty());
  for (const auto& r : recipients) check(r.find_first_of("\r\n") == std::string::npos);

  const auto end = text.find("\r\n\r\n");
  check(end != std::string::npos);
  const std::string top = text.substr(0, end + 2);
  size_t fields = 0;
  for (size_t at = 0; at < top.size();) {
    const auto line_end = top.find("\r\n", at);
    check(line_end != std::string::npos);
    const std::string line = top.substr(at, line_end - at);
    check(line.find_first_of("\r\n") == std::string::npos);
    const auto colon = line.find(": ");
    check(colon != std::string::npos);
    const std::string name = line.substr(0, colon);
    // A custom header whose name holds ": " shows as its first piece.
    check(names.count(name) == 1 || f[8].rfind(name + ": ", 0) == 0);
    ++fields;
    at = line_end + 2;
  }
  // Content-Type, To, From, Subject, Mime-Version, Date, the custom one, CC and Reply-To
  // when given.
  check(fields >= 6 && fields <= 9);
  const auto b = text.find("\r\n--", end);
  check(b == end + 2);
  const std::string boundary = text.substr(b + 2, text.find("\r\n", b + 2) - b - 2);
  check(text.size() > boundary.size() + 5 &&
        text.compare(text.size() - boundary.size() - 5, std::string::npos, boundary + "--\r\n\n") == 0);
  return 0;
}
