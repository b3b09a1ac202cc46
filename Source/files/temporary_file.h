// Temporary files: unique names, created exclusively and readable by their owner only.
#pragma once

#include <ext/stdio_filebuf.h>

#include <memory>
#include <string>
#include <ostream>
#include <vector>

#include <boost/filesystem/path.hpp>

#include "files/file_descriptor.h"
#include "fmx/types.h"

// A new file and the descriptor it was created with. It is written through that descriptor,
// never opened again by name: a link put in its place meanwhile is not followed.
struct CreatedFile {
  boost::filesystem::path path;
  FileDescriptor descriptor;
};

// Creates a new empty file (mode 0600, never through a link) named by four groups of four
// random hexadecimal digits in the temporary folder, open for writing. Raises the
// file-system error when the folder is missing or the file cannot be created.
CreatedFile create_temporary_file();

// Writes the bytes through the descriptor and closes it; 0 or the error number.
fmx::errcode write_and_close(CreatedFile& file, const std::vector<char>& bytes);

// A temporary file that lives as long as its owner: removed when the owner goes, however
// the call ends.
class TemporaryFile {
 public:
  TemporaryFile() : file_(create_temporary_file()) {}
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile();

  const boost::filesystem::path& path() const noexcept { return file_.path; }
  // Once only: the descriptor is closed after it.
  fmx::errcode write(const std::vector<char>& bytes) { return write_and_close(file_, bytes); }

 private:
  CreatedFile file_;
};

// Creates a new empty file, open for writing, in the open folder, named as a
// ReplacementFile's file is (a dot and random digits); its mode is 0666 less the umask, as
// any new file's, and it is never created through a link. Sets `name` to its name in the
// folder. Raises the file-system error when it cannot be created.
FileDescriptor create_file_beside(int folder, std::string& name);

// Which file a ReplacementFile replaces.
enum class ReplacedTarget {
  kPath,  // whatever the path names, a link itself included
  // The regular file at the end of the links on the path's last component (the links
  // stay; a link that leads nowhere gets its file created). A folder is refused (EISDIR),
  // and so is a pipe, socket or device (EINVAL), before anything is written; a loop of
  // links raises ELOOP.
  kRegularFileThroughLinks,
};

// The new content of `target`, written to a temporary file made as above but in the
// replaced file's own folder (so the final rename never crosses a file system) through the
// descriptor it was created with. commit() renames it over the replaced file; a file never
// committed is removed, so a failed write leaves the target as it was.
class ReplacementFile {
 public:
  explicit ReplacementFile(const boost::filesystem::path& target, ReplacedTarget replaced = ReplacedTarget::kPath);
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;
  ~ReplacementFile();

  std::ostream& stream() noexcept { return stream_; }
  const boost::filesystem::path& path() const noexcept { return path_; }
  // The open file's descriptor, for identifying it (fstat).
  int descriptor() noexcept { return buffer_->fd(); }
  // Flushes and closes the file and renames it over the target; raises the file-system
  // error of the step that fails (the temporary file is then removed).
  void commit();

 private:
  boost::filesystem::path target_;
  boost::filesystem::path path_;
  std::unique_ptr<__gnu_cxx::stdio_filebuf<char>> buffer_;
  std::ostream stream_;
  bool committed_ = false;
};
