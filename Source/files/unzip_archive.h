// Extracting zip archives: the whole structure is read and checked first (ZipEntryReader and
// read_zip_directory), then the files are written inside the target folder only and within
// the free space.
#pragma once

#include <cstdint>
#include <string>

#include "fmx/types.h"

namespace vl_code {
constexpr fmx::errcode kZipEntryFailed = 10200;  // an entry is refused or cannot be extracted
}

namespace vl_zip {
// Kept free on the target's file system whatever the archive holds.
constexpr uint64_t kFreeSpaceMargin = uint64_t{64} << 20;
}  // namespace vl_zip

// The one receiver of entry failures: raises VLPlugin_Exception 10200 (the message names the
// entry and the fault, for a debugger; the call answers the code).
struct Zip_Error {
  [[noreturn]] static void on_error(const std::string& entry, const std::string& message);
};

// Whether an entry name stays inside the folder it is extracted into: not empty, relative,
// no ".." component, no backslash, no drive ("C:") and no zero byte.
bool is_safe_entry_name(const std::string& name);

// Extracts every entry into the folder (empty: the archive's own folder; created when
// missing), folders kept. 0, or 2 when the archive is missing; a folder (21) or anything else
// that is no regular file (22) is refused at once. Before anything is written the structure
// is checked (a damaged one raises -1) and every name, method and encryption flag (10200).
// An entry is never written through a link in the target (10200). Each file is written
// beside its place and renamed there once whole: an entry whose data disagrees with its sizes
// or CRC, or with its local header (10200), or that would pass the free space less a margin
// (28) stops the extraction, its partial file removed and the file it would replace left as
// it was; entries before it stay.
fmx::errcode UnZip(const std::string& archive, const std::string& folder);
