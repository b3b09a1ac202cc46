// The host's current session and file, as the plug-in sees them through its environments.
#pragma once

#include <string>

#include "fmx/types.h"

namespace vlhost {

// Ids of the current session and file; above 2^32 so that a plug-in that cuts them to 32
// bits shows.
constexpr fmx::ptrtype kCurrentSessionId = 0x0000000123456789ull;
constexpr fmx::ptrtype kCurrentFileId = 0x00000002468ACE0Full;

// The current file's name (UTF-8), "Untitled" until set.
void set_current_file_name(const std::string& name);
std::string current_file_name();
void set_allow_abort(bool allowed);
bool allow_abort();
// The host's temporary folder in its own path form: "/" volume POSIX-path "/", e.g.
// "/Local/tmp/vlhost-1234/". The folder is made on first use.
std::string temporary_path();

}  // namespace vlhost
