// The wire form of mail bodies: line ends, the quoted-printable encoding of text that
// holds 8-bit bytes or over-long lines, and Base64 in lines.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Every CR, LF and CR LF as one CR LF: SMTP allows no bare CR or LF, and the server's
// dot-transparency and end of data only see lines ended by CR LF.
std::string WithCrlfLineEnds(std::string_view text);

// True when text (CR LF line ends) cannot travel as 7bit: a byte of 128 or more, a zero
// byte, or a line over 998 octets.
bool NeedsTransferEncoding(std::string_view crlf_text);

// Quoted-printable (RFC 2045) of text with CR LF line ends: its line ends stay hard line
// ends, every encoded line holds at most 76 characters.
std::string QuotedPrintable(std::string_view crlf_text);

// Base64 in lines of 76 characters separated by CR LF, none after the last.
std::string Base64Lines(const std::vector<char>& bytes);
