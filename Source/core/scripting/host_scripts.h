// Host scripts and host settings reached through calculations.
#pragma once

#include <string>

#include "fmx/fmx.h"

// Starts a host script (control value 3) and answers the host's code. An empty file name
// means the current file. A host failure is answered as 7 (out of memory) or -1.
fmx::errcode ExecuteScript(const fmx::Text& script_name, const fmx::Text& file_name,
                           const fmx::Data& parameter, const fmx::ExprEnv& environment) noexcept;

// Whether the host currently lets the user abort.
bool AllowUserAbort(const fmx::ExprEnv& environment);

// The host's temporary folder as a POSIX path.
std::string GetFileMakerTemporaryDirectory(const fmx::ExprEnv& environment);

// A host path ("/" volume "/" folders) as a POSIX path: everything before the first "/"
// from the second character on is removed; empty when there is no such "/".
std::string posix_path_from_host_path(const std::string& host_path);
