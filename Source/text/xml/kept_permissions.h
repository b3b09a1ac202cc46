// A file rewritten through a ReplacementFile is a new file (made readable by its owner
// only): before it is renamed over an existing target it takes the target's permissions.
#pragma once

#include <boost/filesystem/path.hpp>

class ReplacementFile;

// Gives the replacement the permission bits of `target` when it exists (set-user and
// set-group bits are not carried over); raises the file-system error when they cannot be
// set.
void keep_permissions_of(const boost::filesystem::path& target, ReplacementFile& replacement);
