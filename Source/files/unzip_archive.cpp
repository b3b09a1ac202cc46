#include "files/unzip_archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>
#include <vector>

#include "core/errors.h"
#include "files/file_descriptor.h"
#include "files/temporary_file.h"
#include "files/zip_format.h"
#include "files/zip_reader.h"

namespace {

// Must follow the failed call directly, as it reads errno; EIO stands in when errno is 0.
[[noreturn]] void raise_errno() { throw VLPlugin_Exception(errno != 0 ? errno : EIO); }

// Drops empty and "." components: "a//b/./c/" gives a, b, c. It keeps "..", so names must have
// passed is_safe_entry_name first.
std::vector<std::string> components_of(const std::string& name) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  // A start equal to the size is still a round, with an empty component; the one after it ends the
  // loop.
  while (start <= name.size()) {
    auto slash = name.find('/', start);
    if (slash == std::string::npos) slash = name.size();
    if (slash > start && name.compare(start, slash - start, ".") != 0)
      parts.push_back(name.substr(start, slash - start));
    start = slash + 1;
  }
  return parts;
}

// Writes the entries below one open target folder. Folders are entered by descriptor, one
// component at a time and never through a link, so no entry can leave the target.
class EntryWriter {
 public:
  EntryWriter(int target, ZipEntryReader& reader, uint64_t budget)
      : target_(target), reader_(reader), budget_(budget) {}

  void write(const ZipEntry& entry) {
    auto parts = components_of(entry.name);
    if (parts.empty()) return;  // "./" and the like: the target itself
    const bool is_folder = entry.name.back() == '/';
    const std::string leaf = is_folder ? std::string() : parts.back();
    if (!is_folder) parts.pop_back();
    const int folder = enter(parts, entry.name);
    if (is_folder) return;
    if (!entry.local_agrees) Zip_Error::on_error(entry.name, "the local header disagrees with the directory");
    check_replaceable(folder, leaf, entry.name);
    if (entry.size > budget_) throw VLPlugin_Exception(ENOSPC);
    // Written beside its place and renamed there once whole, so an entry that fails leaves
    // the file it would replace as it was.
    std::string written;
    FileDescriptor out = create_file_beside(folder, written);
    try {
      copy(entry, out.get());
      if (::close(out.release()) != 0) raise_errno();
      if (::renameat(folder, written.c_str(), folder, leaf.c_str()) != 0) raise_errno();
    } catch (...) {
      ::unlinkat(folder, written.c_str(), 0);
      throw;
    }
  }

 private:
  // The folder for the components, made where missing; the last one stays open for the
  // next entry, which is usually in the same folder.
  int enter(const std::vector<std::string>& parts, const std::string& entry) {
    if (parts == open_parts_ && open_folder_.get() >= 0) return open_folder_.get();
    FileDescriptor current(::dup(target_));
    if (current.get() < 0) raise_errno();
    for (const auto& part : parts) {
      int next = ::openat(current.get(), part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (next < 0 && errno == ENOENT) {
        if (::mkdirat(current.get(), part.c_str(), 0777) != 0 && errno != EEXIST) raise_errno();
        next = ::openat(current.get(), part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      }
      if (next < 0) refuse_link_or_raise(current.get(), part, entry);
      current = FileDescriptor(next);
    }
    open_folder_ = std::move(current);
    open_parts_ = parts;
    return open_folder_.get();
  }

  // An existing file is replaced by the new one (a hard link to a file elsewhere is not
  // written through); a link in its place is refused, and so is a folder. The rename puts
  // the new file in place of whatever stands there then, a link included, never through it.
  static void check_replaceable(int folder, const std::string& leaf, const std::string& entry) {
    struct stat st {};
    if (::fstatat(folder, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) return;
      raise_errno();
    }
    if (S_ISLNK(st.st_mode)) Zip_Error::on_error(entry, "a link is in the entry's place");
    if (S_ISDIR(st.st_mode)) throw VLPlugin_Exception(EISDIR);
  }

  [[noreturn]] static void refuse_link_or_raise(int folder, const std::string& part,
                                                const std::string& entry) {
    const int error = errno;
    struct stat st {};
    if (::fstatat(folder, part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
      Zip_Error::on_error(entry, "the entry's path leads through a link");
    throw VLPlugin_Exception(error != 0 ? error : EIO);
  }

  void copy(const ZipEntry& entry, int out) {
    try {
      reader_.read(entry, [&](const char* bytes, std::size_t n) { write_all(out, bytes, n); });
    } catch (const ZipDataError& e) {
      Zip_Error::on_error(entry.name, e.what());
    }
    budget_ -= entry.size;
  }

  static void write_all(int fd, const char* p, std::size_t left) {
    while (left > 0) {
      const ssize_t n = ::write(fd, p, left);
      if (n < 0) {
        // An interrupted call wrote nothing and is repeated; a short write goes on with the
        // remaining bytes.
        if (errno == EINTR) continue;
        raise_errno();
      }
      p += n;
      left -= static_cast<std::size_t>(n);
    }
  }

  int target_;
  ZipEntryReader& reader_;
  uint64_t budget_;
  FileDescriptor open_folder_;
  // The path by which open_folder_ was reached; an empty list means the target itself.
  std::vector<std::string> open_parts_;
};

// "/x/a.zip" gives "/x", "/a.zip" gives "/" and "a.zip" gives ".".
std::string parent_folder(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Makes the folder and any missing folder above it.
void make_folders(const std::string& folder) {
  // EEXIST is accepted even when the name belongs to a file; UnZip's open with O_DIRECTORY then
  // fails on it.
  if (::mkdir(folder.c_str(), 0777) == 0 || errno == EEXIST) return;
  if (errno != ENOENT) raise_errno();
  const std::string parent = parent_folder(folder);
  // "/" and "." are their own parents, and the recursion has to end there.
  if (parent == folder) raise_errno();
  make_folders(parent);
  // The folder may exist by now: for "a/b/" the parent is "a/b", so the recursion has already made
  // it.
  if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) raise_errno();
}

uint64_t free_space_budget(int folder) {
  struct statvfs vfs {};
  if (::fstatvfs(folder, &vfs) != 0) raise_errno();
  const uint64_t free_bytes = static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize;
  // The comparison keeps the unsigned difference from wrapping round to a huge budget on a nearly
  // full disk.
  return free_bytes > vl_zip::kFreeSpaceMargin ? free_bytes - vl_zip::kFreeSpaceMargin : 0;
}

}  // namespace

void Zip_Error::on_error(const std::string& entry, const std::string& message) {
  (void)entry;
  (void)message;
  throw VLPlugin_Exception(vl_code::kZipEntryFailed);
}

bool is_safe_entry_name(const std::string& name) {
  if (name.empty() || name.front() == '/') return false;
  if (name.find('\\') != std::string::npos || name.find('\0') != std::string::npos) return false;
  // Refuses names that begin with a drive, such as "C:x".
  if (name.size() >= 2 && name[1] == ':') return false;
  std::size_t start = 0;
  while (start <= name.size()) {
    auto slash = name.find('/', start);
    if (slash == std::string::npos) slash = name.size();
    // Compares whole components: "a/../b" is refused, "a..b" is accepted.
    if (name.compare(start, slash - start, "..") == 0) return false;
    start = slash + 1;
  }
  return true;
}

fmx::errcode UnZip(const std::string& archive, const std::string& folder) {
  // Opened without waiting, so a pipe fails the check below instead of blocking the call.
  FileDescriptor in(::open(archive.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (in.get() < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return vl_code::kFileUnreadable;
    throw VLPlugin_Exception(vl_code::kFailed);
  }
  struct stat st {};
  if (::fstat(in.get(), &st) != 0) raise_errno();
  if (S_ISDIR(st.st_mode)) throw VLPlugin_Exception(EISDIR);
  if (!S_ISREG(st.st_mode)) throw VLPlugin_Exception(EINVAL);  // a pipe, socket or device
  const std::string target = folder.empty() ? parent_folder(archive) : folder;

  // Extracted in the order the entries stand in the archive.
  std::vector<ZipEntry> entries = read_zip_directory(in.get(), static_cast<uint64_t>(st.st_size));
  std::stable_sort(entries.begin(), entries.end(),
                   [](const ZipEntry& a, const ZipEntry& b) { return a.header_offset < b.header_offset; });
  for (const auto& entry : entries) {
    if (!is_safe_entry_name(entry.name)) Zip_Error::on_error(entry.name, "unsafe entry name");
    if ((entry.flags & zip_format::kFlagEncrypted) != 0) Zip_Error::on_error(entry.name, "encrypted");
    if (entry.method != zip_format::kMethodStored && entry.method != zip_format::kMethodDeflated &&
        entry.name.back() != '/')
      Zip_Error::on_error(entry.name, "unsupported compression method");
  }

  make_folders(target);
  FileDescriptor target_folder(::open(target.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (target_folder.get() < 0) raise_errno();
  ZipEntryReader reader(in.get());
  EntryWriter writer(target_folder.get(), reader, free_space_budget(target_folder.get()));
  for (const auto& entry : entries) writer.write(entry);
  return 0;
}
