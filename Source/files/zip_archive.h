// Writing zip archives (ZipWriter): files at the archive's top level under their last
// component, folders under theirs with everything below them, deflated at the maximum level.
#pragma once

#include <string>
#include <vector>

#include "fmx/types.h"

namespace vl_code {
constexpr fmx::errcode kZipDuplicateKey = 12;  // two paths to pack share a key
}

// A path without its trailing separators ("/" stays "/").
std::string without_trailing_separators(const std::string& path);

// The key a path is packed under: its last component (after trailing separators are
// stripped), with A to Z lower-cased.
std::string zip_key(const std::string& path);

// Packs the paths in the given order into the archive (empty: the first path followed by
// ".zip"). 0, or 2 when there is nothing to pack or a path is missing. Every path is
// checked before anything is written, and the archive is written beside its place and
// renamed over it at the end, so a failed call leaves an existing archive as it was. The
// archive is never packed into itself; an archive path that is one of the inputs is
// refused (22). An empty path raises VLPlugin_Exception -1, file-system and write errors
// their number.
fmx::errcode Zip(const std::vector<std::string>& paths, const std::string& archive);
