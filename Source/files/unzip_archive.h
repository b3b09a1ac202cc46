// Extracting zip archives: Poco Zip reads the archive (headers, inflating, CRC); the files are
// written here, inside the target folder only and within size limits.
#pragma once

#include <cstdint>
#include <string>

#include <Poco/Zip/ZipLocalFileHeader.h>

#include "fmx/types.h"

namespace vl_code {
constexpr fmx::errcode kZipEntryFailed = 10200;  // an entry is refused or cannot be extracted
}

namespace vl_zip {
constexpr uint64_t kEntrySizeLimit = uint64_t{4} << 30;
// Kept free on the target's file system whatever the archive holds.
constexpr uint64_t kFreeSpaceMargin = uint64_t{64} << 20;
}  // namespace vl_zip

// The one receiver of entry failures: raises VLPlugin_Exception 10200 (the message names the
// entry and the fault, for a debugger; the call answers the code).
struct Zip_Error {
  [[noreturn]] static void on_error(const Poco::Zip::ZipLocalFileHeader& header,
                                    const std::string& message);
};

// Whether an entry name stays inside the folder it is extracted into: not empty, relative,
// no ".." component, no backslash, no drive ("C:") and no zero byte.
bool is_safe_entry_name(const std::string& name);

// Extracts every entry into the folder (empty: the archive's own folder; created when
// missing), folders kept. 0, or 2 when the archive is missing. Every name is checked before
// anything is written; an entry is never written through a link in the target (10200). An
// entry that inflates past its declared size (10200), past 4 GiB (27) or past the free space
// less a margin (28) is stopped and its partial file removed; entries before it stay.
// Poco's exceptions about the archive's structure pass on.
fmx::errcode UnZip(const std::string& archive, const std::string& folder);
