#include "net/replacing_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "files/file_system.h"

namespace {

// The process's file-creation mask, read without changing it (umask() would, for every
// thread at once).
mode_t current_umask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::strtol(line.c_str() + 6, nullptr, 8));
  return 022;
}

// The permission bits only: a downloaded body never becomes set-user-id or set-group-id
// because the file it replaced was.
void take_over_attributes(int fd, const struct stat& replaced) {
  if (fchown(fd, replaced.st_uid, replaced.st_gid) != 0) {
    [[maybe_unused]] const int ignored = fchown(fd, static_cast<uid_t>(-1), replaced.st_gid);
  }
  fchmod(fd, replaced.st_mode & 0777);
}

}  // namespace

ReplacingFile::ReplacingFile(const boost::filesystem::path& target)
    : target_(final_link_target(target)) {
  if (target_.empty()) return;
  struct stat replaced {};
  const bool exists = stat(target_.c_str(), &replaced) == 0;
  if (exists && !S_ISREG(replaced.st_mode)) {
    if (S_ISFIFO(replaced.st_mode) || S_ISCHR(replaced.st_mode)) open_in_place();
    return;
  }
  // What the caller may not write is not replaced behind its back (root may, as open lets it).
  if (exists && faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0) return;
  boost::filesystem::path folder = target_.parent_path();
  if (folder.empty()) folder = ".";
  std::string name = (folder / ("." + target_.filename().string() + ".XXXXXX")).string();
  const int fd = mkstemp(name.data());
  if (fd < 0) return;
  temporary_ = name;
  if (exists && S_ISREG(replaced.st_mode))
    take_over_attributes(fd, replaced);
  else  // mkstemp makes the file private; a new target gets the mode a new file would have
    fchmod(fd, 0666 & ~current_umask());
  file_ = fdopen(fd, "wb");
  if (!file_) {
    close(fd);
    unlink(temporary_.c_str());
    temporary_.clear();
  }
}

// Never creates nor truncates: should the node have been swapped for something else since
// it was looked at, that is refused rather than written.
void ReplacingFile::open_in_place() {
  const int fd = open(target_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return;
  struct stat opened {};
  if (fstat(fd, &opened) != 0 || !(S_ISFIFO(opened.st_mode) || S_ISCHR(opened.st_mode))) {
    close(fd);
    return;
  }
  file_ = fdopen(fd, "wb");
  if (!file_) close(fd);
}

ReplacingFile::~ReplacingFile() {
  if (file_) std::fclose(file_);
  if (!temporary_.empty()) unlink(temporary_.c_str());
}

bool ReplacingFile::commit() noexcept {
  if (!file_) return false;
  const bool written = std::fclose(file_) == 0;
  file_ = nullptr;
  if (temporary_.empty()) return written;  // written in place
  if (!written || std::rename(temporary_.c_str(), target_.c_str()) != 0) return false;
  temporary_.clear();
  return true;
}
