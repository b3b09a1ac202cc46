// Removing from a UTF-16 file the control characters that XML does not allow.
#pragma once

#include <cstdint>

#include <boost/filesystem/path.hpp>

namespace vl_utf16 {
constexpr int kSizesDoNotAddUp = 10000;
}

struct UTF16StripResult {
  uint64_t removed = 0;  // bytes
  bool sizes_add_up = true;
};

// Copies the input to the output without the code units 0-8, 11, 12 and 14-31 (big-endian
// unless the file starts FF FE). Nothing to remove: no output (an existing output other
// than the input is removed) and the input as it was. The output, the input itself when
// the paths name one file, is replaced by renaming a finished file beside it, never
// deleted first. File-system and stream failures raise.
UTF16StripResult StripInvalidUTF16Characters(const boost::filesystem::path& input,
                                             const boost::filesystem::path& output);
