#include "net/mail_addresses.h"

#include <boost/algorithm/string/trim.hpp>
#include <mimetic/mimetic.h>

#include "core/errors.h"
#include "core/value_list.h"

void RefuseLineBreaks(const std::string& text) {
  if (text.find_first_of("\r\n") != std::string::npos) throw VLPlugin_Exception(kMailLineBreak);
}

std::string strip_address(const std::string& address) {
  const auto open = address.find('<');
  const auto close = address.find('>');
  if (open == std::string::npos || close == std::string::npos || close < open) return address;
  return address.substr(open, close - open + 1);
}

namespace {

// A parsed mailbox that is an address: a local part and a domain, neither holding angle
// brackets or blanks.
bool is_address(const std::string& part) {
  return !part.empty() && part.find_first_of("<> \t") == std::string::npos;
}

// The envelope form of one mailbox, empty when the parse found no address. mimetic's
// parser raises on some malformed texts (a length error, say): such a text holds no address.
std::string envelope_of(const std::string& piece) {
  try {
    const mimetic::Mailbox mailbox(piece);
    const std::string local = mailbox.mailbox();
    const std::string domain = mailbox.domain();
    if (is_address(local) && is_address(domain)) return "<" + local + "@" + domain + ">";
  } catch (const std::exception&) {
  }
  return {};
}

}  // namespace

std::vector<std::string> EnvelopeAddresses(const std::string& list_text) {
  std::vector<std::string> out;
  VLValueList<std::string> pieces(list_text, ",", true, false);
  pieces.trim_values();
  for (const auto& piece : pieces.values) {
    if (piece.empty()) continue;
    std::string address = envelope_of(piece);
    out.push_back(address.empty() ? strip_address(piece) : std::move(address));
  }
  return out;
}
