#include "files/temporary_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include <boost/filesystem/exception.hpp>
#include <boost/filesystem/operations.hpp>

namespace fs = boost::filesystem;

fs::path create_temporary_file() {
  auto folder = fs::temp_directory_path();
  // A clash with an existing name (1 in 2^64 per try) only costs another name.
  for (int attempt = 0;; ++attempt) {
    auto candidate = folder / fs::unique_path("%%%%-%%%%-%%%%-%%%%");
    int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::close(fd);
      return candidate;
    }
    if (errno != EEXIST || attempt == 16)
      throw fs::filesystem_error("create_temporary_file", candidate,
                                 boost::system::error_code(errno, boost::system::system_category()));
  }
}

TemporaryFile::~TemporaryFile() {
  boost::system::error_code ignored;
  fs::remove(path_, ignored);
}
