// What may stand in a header line or a protocol command, shared by HTTP, FTP and mail: the
// names a header field may have, and the line breaks no value may hold.
#pragma once

#include <string_view>

// True when the text holds a CR or LF, which would end the line it is written into and start
// one of the caller's making.
bool HoldsLineBreak(std::string_view text) noexcept;

// True for an RFC 9110 token: one or more of the letters, digits and
// !#$%&'*+-.^_`|~ of ASCII. Anything else (a colon, a blank, a tab, a control or non-ASCII
// byte, an empty name) would write a malformed header line or a second one.
bool IsHeaderFieldName(std::string_view name) noexcept;
