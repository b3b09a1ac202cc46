// Temporary files: unique names in the platform's temporary folder, created exclusively and
// readable by their owner only.
#pragma once

#include <boost/filesystem/path.hpp>

// Creates a new empty file (mode 0600, never through a link) named by four groups of four
// random hexadecimal digits in the temporary folder, and answers its path. Raises the
// file-system error when the folder is missing or the file cannot be created.
boost::filesystem::path create_temporary_file();

// A temporary file that lives as long as its owner: removed when the owner goes, however
// the call ends.
class TemporaryFile {
 public:
  TemporaryFile() : path_(create_temporary_file()) {}
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile();

  const boost::filesystem::path& path() const noexcept { return path_; }

 private:
  boost::filesystem::path path_;
};
