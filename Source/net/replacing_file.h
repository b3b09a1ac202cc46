// A file written beside its target and renamed over it only when the writing succeeded, so
// a failed download leaves the target as it was.
#pragma once

#include <cstdio>

#include <boost/filesystem/path.hpp>

class ReplacingFile {
 public:
  // Creates the temporary file in the target's folder; nullptr from file() when it cannot.
  explicit ReplacingFile(boost::filesystem::path target);
  ~ReplacingFile();  // removes the temporary file unless it was committed
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  std::FILE* file() const noexcept { return file_; }
  // Closes the file and renames it over the target; false when either fails.
  bool commit() noexcept;

 private:
  boost::filesystem::path target_;
  boost::filesystem::path temporary_;
  std::FILE* file_ = nullptr;
};
