#include "net/mail_addresses.h"

#include <boost/algorithm/string/trim.hpp>
#include <mimetic/mimetic.h>

#include "core/errors.h"
#include "net/header_names.h"

void RefuseLineBreaks(const std::string& text) {
  if (HoldsLineBreak(text)) throw VLPlugin_Exception(kMailLineBreak);
}

std::string strip_address(const std::string& address) {
  const auto open = address.find('<');
  const auto close = address.find('>');
  if (open == std::string::npos || close == std::string::npos || close < open) return address;
  return address.substr(open, close - open + 1);
}

namespace {

enum class ListPlace { comma, blank, angle };

// Walks an address list and calls `found` for each comma between entries and each "<"
// (outside quoted strings and comments), and each blank that is no quoted pair's second
// byte.
template <typename Found>
void scan_address_list(std::string_view list_text, Found found) {
  bool quoted = false;
  int comment_depth = 0;
  for (std::size_t i = 0; i < list_text.size(); ++i) {
    const char c = list_text[i];
    if (c == ' ' || c == '\t') {
      found(ListPlace::blank, i);
    } else if (quoted || comment_depth > 0) {
      if (c == '\\') {
        ++i;  // a quoted pair
      } else if (quoted) {
        quoted = c != '"';
      } else if (c == '(') {
        ++comment_depth;
      } else if (c == ')') {
        --comment_depth;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == '(') {
      comment_depth = 1;
    } else if (c == ',') {
      found(ListPlace::comma, i);
    } else if (c == '<') {
      found(ListPlace::angle, i);
    }
  }
}

std::vector<std::size_t> places(std::string_view list_text, ListPlace wanted) {
  std::vector<std::size_t> out;
  scan_address_list(list_text, [&](ListPlace place, std::size_t at) {
    if (place == wanted) out.push_back(at);
  });
  return out;
}

}  // namespace

std::vector<std::size_t> AddressListCommas(std::string_view list_text) {
  return places(list_text, ListPlace::comma);
}

std::vector<std::size_t> AddressListBlanks(std::string_view list_text) {
  return places(list_text, ListPlace::blank);
}

std::size_t AngleAddressStart(std::string_view entry) {
  const auto opens = places(entry, ListPlace::angle);
  return opens.empty() ? std::string_view::npos : opens.back();
}

std::vector<std::string> SplitAddressList(std::string_view list_text) {
  std::vector<std::string> entries;
  std::size_t start = 0;
  auto commas = AddressListCommas(list_text);
  commas.push_back(list_text.size());
  for (const std::size_t comma : commas) {
    std::string entry(list_text.substr(start, comma - start));
    boost::algorithm::trim(entry);
    if (!entry.empty()) entries.push_back(std::move(entry));
    start = comma + 1;
  }
  return entries;
}

namespace {

// A parsed mailbox that is an address: a local part and a domain, neither holding angle
// brackets or blanks.
bool is_address(const std::string& part) {
  return !part.empty() && part.find_first_of("<> \t") == std::string::npos;
}

}  // namespace

// mimetic's parser raises on some malformed texts (a length error, say): such a text holds
// no address.
std::string EnvelopeAddress(const std::string& entry) {
  try {
    const mimetic::Mailbox mailbox(entry);
    const std::string local = mailbox.mailbox();
    const std::string domain = mailbox.domain();
    if (is_address(local) && is_address(domain)) return "<" + local + "@" + domain + ">";
  } catch (const std::exception&) {
  }
  return strip_address(entry);
}

std::vector<std::string> EnvelopeAddresses(std::string_view list_text) {
  std::vector<std::string> out;
  for (const auto& entry : SplitAddressList(list_text)) out.push_back(EnvelopeAddress(entry));
  return out;
}
