// Mail addresses as the message shows them and as the SMTP envelope takes them.
#pragma once

#include <string>
#include <vector>

// The plug-in's code for an address or header that holds a carriage return or line feed,
// which would add header lines or SMTP commands: libcurl's own "bad function argument".
constexpr int kMailLineBreak = 43;

// Throws VLPlugin_Exception kMailLineBreak when the text holds CR or LF.
void RefuseLineBreaks(const std::string& text);

// The envelope form of one address text: from the first "<" through the first ">" when
// both are there, the whole text otherwise.
std::string strip_address(const std::string& address);

// The envelope addresses of an address list's text: split at "," and trimmed as the
// header's list is read, each piece taken as its parsed mailbox ("<local@domain>"), so that a display name holding an address in angle brackets never becomes the
// recipient. A piece that holds no address goes on as written (strip_address), for the
// server to refuse.
std::vector<std::string> EnvelopeAddresses(const std::string& list_text);
