/*
 * Packs files and folder trees into a zip archive that replaces its target only once complete. Zip
 * checks the inputs and collects device and inode ids, opens a ReplacementFile, and has
 * ArchiveWriter walk each path and stream file contents through ZipWriter into that file's
 * descriptor. The ids keep the output out of its own contents. finish() has to precede commit(),
 * which closes the descriptor and renames the file.
 */
#include "files/zip_archive.h"

#include <sys/stat.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include <boost/filesystem/exception.hpp>

#include "core/errors.h"
#include "files/file_descriptor.h"
#include "files/file_system.h"
#include "files/temporary_file.h"
#include "files/zip_writer.h"

namespace fs = boost::filesystem;

namespace {

[[noreturn]] void raise_file_error(const char* what, const std::string& p, int error) {
  throw fs::filesystem_error(what, p, boost::system::error_code(error, boost::system::system_category()));
}

// Tells files apart by identity instead of path, so links and differing spellings compare equal;
// an inode number is unique only within its device.
struct FileId {
  dev_t device;
  ino_t inode;
  bool operator==(const FileId&) const = default;
};

FileId id_of(const struct stat& st) { return {st.st_dev, st.st_ino}; }

std::string last_component(const std::string& path) {
  const std::string stripped = without_trailing_separators(path);
  if (stripped == "/") return stripped;
  const auto slash = stripped.rfind('/');
  return slash == std::string::npos ? stripped : stripped.substr(slash + 1);
}

// Reads a whole file through its descriptor, however short the reads.
ZipWriter::Source reader_of(int fd, const std::string& path) {
  // The source borrows the descriptor, which must stay open while it is read. A return of 0 means
  // end of file; a read interrupted by a signal is repeated.
  return [fd, path](char* room, std::size_t size) -> std::size_t {
    for (;;) {
      const ssize_t n = ::read(fd, room, size);
      if (n >= 0) return static_cast<std::size_t>(n);
      if (errno != EINTR) raise_file_error("read", path, errno);
    }
  };
}

class ArchiveWriter {
 public:
  ArchiveWriter(int fd, std::vector<FileId> skipped) : zip_(fd), skipped_(std::move(skipped)) {}

  void add(const std::string& path) {
    const std::string name = last_component(path);
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) raise_file_error("stat", path, errno);
    if (!S_ISDIR(st.st_mode)) {
      add_file(path, name, st);
      return;
    }
    // The folder gets an entry of its own, so an empty one is kept too.
    zip_.add_folder(name + "/", st.st_mtime, st.st_mode);
    const std::string folder = without_trailing_separators(path);
    // For "/a/docs/" the folder is "/a/docs" and the prefix 8, so "/a/docs/x/y.txt" is packed as
    // "docs/x/y.txt".
    const std::size_t prefix = folder == "/" ? 1 : folder.size() + 1;
    for_each_entry_below(folder, [&](const std::string& entry, bool is_folder) {
      const std::string relative = name + "/" + entry.substr(prefix);
      struct stat entry_status {};
      if (::stat(entry.c_str(), &entry_status) != 0) return;  // a link that leads nowhere
      if (is_folder)
        zip_.add_folder(relative + "/", entry_status.st_mtime, entry_status.st_mode);
      else
        add_file(entry, relative, entry_status);
    });
  }

  void finish() { zip_.finish(); }

 private:
  void add_file(const std::string& path, const std::string& name, const struct stat& st) {
    // Pipes, sockets and devices hold no file to pack (opening a pipe would wait for a
    // writer); the archive being written, and the one it replaces, are never packed.
    if (!S_ISREG(st.st_mode)) return;
    if (std::find(skipped_.begin(), skipped_.end(), id_of(st)) != skipped_.end()) return;
    // O_NONBLOCK keeps the open from waiting if a pipe has taken the file's place since the stat.
    FileDescriptor in(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (in.get() < 0) raise_file_error("open", path, errno);
    zip_.add_file(name, st.st_mtime, st.st_mode, static_cast<uint64_t>(st.st_size), reader_of(in.get(), path));
  }

  ZipWriter zip_;
  std::vector<FileId> skipped_;
};

}  // namespace

std::string without_trailing_separators(const std::string& path) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

// Only the bytes A to Z change, so multi-byte UTF-8 characters stay intact: "/x/Photo.JPG/" gives
// "photo.jpg".
std::string zip_key(const std::string& path) {
  std::string key = last_component(path);
  std::transform(key.begin(), key.end(), key.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return key;
}

fmx::errcode Zip(const std::vector<std::string>& paths, const std::string& archive) {
  if (paths.empty()) return vl_code::kFileUnreadable;
  std::vector<FileId> inputs;
  for (const auto& path : paths) {
    if (path.empty()) throw VLPlugin_Exception(vl_code::kFailed);
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
      if (errno == ENOENT || errno == ENOTDIR) return vl_code::kFileUnreadable;
      raise_file_error("stat", path, errno);
    }
    inputs.push_back(id_of(st));
  }
  // Separators go first: "/a/docs/" gives "/a/docs.zip", not "/a/docs/.zip".
  const std::string target =
      archive.empty() ? without_trailing_separators(paths.front()) + ".zip" : archive;

  std::vector<FileId> skipped;
  struct stat existing {};
  if (::stat(target.c_str(), &existing) == 0) {
    // stat follows links, so a target that is a link to an input is refused as well.
    if (std::find(inputs.begin(), inputs.end(), id_of(existing)) != inputs.end())
      raise_file_error("zip", target, EINVAL);
    skipped.push_back(id_of(existing));
  }
  // From here on an exception destroys out uncommitted, which removes the temporary file.
  ReplacementFile out(target, ReplacedTarget::kRegularFileThroughLinks);
  struct stat own {};
  if (::fstat(out.descriptor(), &own) != 0) raise_file_error("fstat", out.path().string(), errno);
  // The temporary file may lie in a folder being packed, where the walk would otherwise pick it
  // up.
  skipped.push_back(id_of(own));

  ArchiveWriter writer(out.descriptor(), std::move(skipped));
  for (const auto& path : paths) writer.add(path);
  writer.finish();
  out.commit();
  return 0;
}
