/*
 * Copies an existing target's mode bits to the replacement through its open descriptor, so that
 * they are in place before the rename.
 */
#include "text/xml/kept_permissions.h"

#include <sys/stat.h>

#include <cerrno>

#include <boost/filesystem/exception.hpp>
#include <boost/system/error_code.hpp>

#include "files/temporary_file.h"

void keep_permissions_of(const boost::filesystem::path& target, ReplacementFile& replacement) {
  struct stat status {};
  if (::stat(target.c_str(), &status) != 0) return;  // a new file
  // A target of mode 04755 gives the replacement 0755.
  constexpr mode_t kCarried = S_IRWXU | S_IRWXG | S_IRWXO | S_ISVTX;
  if (::fchmod(replacement.descriptor(), status.st_mode & kCarried) != 0)
    throw boost::filesystem::filesystem_error(
        "chmod", replacement.path(), boost::system::error_code(errno, boost::system::system_category()));
}
