#include "net/replacing_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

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

}  // namespace

ReplacingFile::ReplacingFile(boost::filesystem::path target) : target_(std::move(target)) {
  boost::filesystem::path folder = target_.parent_path();
  if (folder.empty()) folder = ".";
  std::string name = (folder / ("." + target_.filename().string() + ".XXXXXX")).string();
  const int fd = mkstemp(name.data());
  if (fd < 0) return;
  temporary_ = name;
  // mkstemp makes the file private; the target gets the mode a new file would have.
  fchmod(fd, 0666 & ~current_umask());
  file_ = fdopen(fd, "wb");
  if (!file_) {
    close(fd);
    unlink(temporary_.c_str());
    temporary_.clear();
  }
}

ReplacingFile::~ReplacingFile() {
  if (file_) std::fclose(file_);
  if (!temporary_.empty()) unlink(temporary_.c_str());
}

bool ReplacingFile::commit() noexcept {
  if (!file_) return false;
  const bool written = std::fclose(file_) == 0;
  file_ = nullptr;
  if (!written || std::rename(temporary_.c_str(), target_.c_str()) != 0) return false;
  temporary_.clear();
  return true;
}
