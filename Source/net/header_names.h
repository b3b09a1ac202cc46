// The names a header field may have, shared by HTTP and mail custom headers.
#pragma once

#include <string_view>

// True for an RFC 9110 token: one or more of the letters, digits and
// !#$%&'*+-.^_`|~ of ASCII. Anything else (a colon, a blank, a tab, a control or non-ASCII
// byte, an empty name) would write a malformed header line or a second one.
bool IsHeaderFieldName(std::string_view name) noexcept;
