// Mail addresses as the message shows them and as the SMTP envelope takes them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The plug-in's code for an address or header that holds a carriage return or line feed,
// which would add header lines or SMTP commands, and for a custom header name that is no
// token or an attachment type that is no MIME type: libcurl's own "bad function argument".
constexpr int kMailLineBreak = 43;

// Throws VLPlugin_Exception kMailLineBreak when the text holds CR or LF.
void RefuseLineBreaks(const std::string& text);

// The envelope form of one address text: from the first "<" through the first ">" when
// both are there, the whole text otherwise.
std::string strip_address(const std::string& address);

// The commas that separate the entries of an address list (RFC 5322): those outside quoted
// strings and comments, so that "Doe, Jane" <jd@example.org> is one entry. An unclosed
// quote or comment runs to the end of the text.
std::vector<std::size_t> AddressListCommas(std::string_view list_text);

// The blanks of an address list that a header line may be folded before: every blank but
// the second byte of a quoted pair ("\ " inside a quoted string or comment).
std::vector<std::size_t> AddressListBlanks(std::string_view list_text);

// Where the angle address of an entry starts: its last "<" outside quoted strings and
// comments (npos: the entry is a bare address).
std::size_t AngleAddressStart(std::string_view entry);

// The entries of an address list, split at those commas and trimmed, empty ones dropped.
std::vector<std::string> SplitAddressList(std::string_view list_text);

// The envelope form of one entry, taken as its parsed mailbox ("<local@domain>"), so that
// a display name holding an address in angle brackets never becomes the recipient. An
// entry that holds no address goes on as written (strip_address), for the server to refuse.
std::string EnvelopeAddress(const std::string& entry);

// EnvelopeAddress of every entry of an address list.
std::vector<std::string> EnvelopeAddresses(std::string_view list_text);
