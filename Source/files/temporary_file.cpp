#include "files/temporary_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include <boost/filesystem/exception.hpp>
#include <boost/filesystem/operations.hpp>

#include "files/file_system.h"

namespace fs = boost::filesystem;

namespace {

[[noreturn]] void raise_file_error(const char* what, const fs::path& p, int error) {
  throw fs::filesystem_error(what, p, boost::system::error_code(error, boost::system::system_category()));
}

// Creates a new file with a random name (`prefix` / pattern) relative to the open folder
// `at` (AT_FDCWD: the working folder); answers its open descriptor.
int open_unique_file(int at, const fs::path& prefix, const char* pattern, mode_t mode, fs::path& created) {
  // A clash with an existing name (1 in 2^64 per try) only costs another name.
  for (int attempt = 0;; ++attempt) {
    auto candidate = prefix / fs::unique_path(pattern);
    int fd = ::openat(at, candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0) {
      created = std::move(candidate);
      return fd;
    }
    if (errno != EEXIST || attempt == 16) raise_file_error("create_temporary_file", candidate, errno);
  }
}

constexpr const char* kBesidePattern = ".vl-%%%%-%%%%-%%%%-%%%%";

// A bare name such as "out.txt" has no parent path, and its folder is the current one.
fs::path folder_of(const fs::path& target) {
  auto parent = target.parent_path();
  return parent.empty() ? fs::path(".") : parent;
}

// Only a regular file is replaced: a folder (21) stays, and a pipe, socket or device (22)
// would be swapped for a plain file instead of receiving the bytes.
fs::path regular_file_through_links(const fs::path& target) {
  const fs::path file = final_link_target(target);
  if (file.empty()) raise_file_error("open", target, ELOOP);  // a loop of links
  struct stat status {};
  if (::stat(file.c_str(), &status) != 0) return file;  // a new file, or an error met on creating it
  if (S_ISDIR(status.st_mode)) raise_file_error("open", file, EISDIR);
  if (!S_ISREG(status.st_mode)) raise_file_error("open", file, EINVAL);
  return file;
}

}  // namespace

CreatedFile create_temporary_file() {
  CreatedFile file;
  file.descriptor = FileDescriptor(open_unique_file(AT_FDCWD, fs::temp_directory_path(), "%%%%-%%%%-%%%%-%%%%", 0600, file.path));
  return file;
}

fmx::errcode write_and_close(CreatedFile& file, const std::vector<char>& bytes) {
  if (auto code = write_all(file.descriptor.get(), bytes); code != 0) return code;
  // Released before closing, so the owner's destructor does not close the same number again, even
  // when close fails.
  if (::close(file.descriptor.release()) != 0) return static_cast<fmx::errcode>(errno);
  return 0;
}

TemporaryFile::~TemporaryFile() {
  // The error code overload keeps a failed removal from throwing out of the destructor.
  boost::system::error_code ignored;
  fs::remove(file_.path, ignored);
}

FileDescriptor create_file_beside(int folder, std::string& name) {
  fs::path created;
  FileDescriptor fd(open_unique_file(folder, fs::path(), kBesidePattern, 0666, created));
  name = created.string();
  return fd;
}

ReplacementFile::ReplacementFile(const fs::path& target, ReplacedTarget replaced)
    : target_(replaced == ReplacedTarget::kRegularFileThroughLinks ? regular_file_through_links(target) : target),
      buffer_(std::make_unique<__gnu_cxx::stdio_filebuf<char>>(
          open_unique_file(AT_FDCWD, folder_of(target_), kBesidePattern, 0600, path_),
          std::ios_base::out | std::ios_base::binary, static_cast<std::size_t>(1) << 16)),
      stream_(buffer_.get()) {}

ReplacementFile::~ReplacementFile() {
  if (committed_) return;
  buffer_->close();
  ::unlink(path_.c_str());
}

void ReplacementFile::commit() {
  stream_.flush();
  errno = 0;
  const bool written = stream_.good();
  // Closing can still report a failed write, so it comes before the rename, while the target is
  // untouched.
  if (!written || buffer_->close() == nullptr) raise_file_error("write", path_, errno != 0 ? errno : EIO);
  if (std::rename(path_.c_str(), target_.c_str()) != 0) raise_file_error("rename", target_, errno);
  // Set last: an exception from any step above leaves it false and the destructor removes the
  // file.
  committed_ = true;
}
