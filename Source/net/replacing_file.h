// A download's target. A regular file (or a new one) is written beside its target and
// renamed over it only when the writing succeeded, so a failed download leaves the target
// as it was. A symbolic link (or a chain of them) is followed to the file it names, which
// is the one replaced: the link stays. The new file gets the replaced one's permission bits
// (never its set-id bits), and its owner and group where the process may. A hard link to
// the old file keeps the old content. An existing file the caller may not write is not
// replaced. A named pipe or a character device is written in place, as it is (a pipe's
// open waits for its reader); a folder, a socket or a block device is never a target.
#pragma once

#include <cstdio>

#include <boost/filesystem/path.hpp>

class ReplacingFile {
 public:
  // Creates the temporary file in the folder of the file the target names, or opens a pipe
  // or a character device; nullptr from file() when it cannot, or when the target may not
  // be written or is no kind of file that can be.
  explicit ReplacingFile(const boost::filesystem::path& target);
  ~ReplacingFile();  // removes the temporary file unless it was committed
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  std::FILE* file() const noexcept { return file_; }
  // Closes the file and renames it over the target; false when either fails.
  bool commit() noexcept;

 private:
  void open_in_place();

  boost::filesystem::path target_;  // the file at the end of the link chain
  boost::filesystem::path temporary_;
  std::FILE* file_ = nullptr;
};
