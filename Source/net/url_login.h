// The login a URL carries in its user information, as libcurl reads it.
#pragma once

#include <string>

// True when the URL's user or password holds a CR or LF, percent-encoded (written as it is,
// the URL does not parse). libcurl refuses those itself for FTP and the mail protocols,
// but decodes them into a Digest header for HTTP. False for a URL libcurl cannot parse
// (the transfer then fails there).
bool url_login_holds_line_break(const std::string& url);
