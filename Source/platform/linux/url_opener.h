// Opening a URL: the URL is handed to the desktop's opener program, xdg-open, or the
// program named by VELMORA_URL_OPENER. The opener is started directly (no shell) with the
// URL as its one argument and left running on its own; it is not waited for.
#pragma once

#include <string>

// Whether the text starts with a URL scheme and a colon, with something after it
// ("https://…", "mailto:…"). Text without one is not a URL; it also never starts with "-",
// so the opener cannot take it for an option.
bool HasURLScheme(const std::string& url);
// True when the text is a URL and the opener was started for it; false when it is not a
// URL or there is no opener to start.
bool OpenURL(const std::wstring& url);
