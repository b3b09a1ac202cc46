/*
 * Extracts a zip archive into a folder, checking names, sizes, checksums and free space along the
 * way. UnZip reads the headers through Poco, tests all names before it creates anything, then
 * passes the entries in archive order to one EntryWriter. The writer walks down from the target's
 * descriptor, creates each file anew and copies the inflated bytes with running limits. A failing
 * entry ends the extraction: its own file is removed, while entries finished before it stay on
 * disk.
 */
#include "files/unzip_archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <fstream>
#include <unordered_map>
#include <utility>
#include <vector>

#include <Poco/Exception.h>
#include <Poco/Zip/ZipArchive.h>
#include <Poco/Zip/ZipStream.h>

#include "core/errors.h"
#include "files/file_descriptor.h"

namespace {

using Poco::Zip::ZipLocalFileHeader;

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
  // The target descriptor is borrowed and must stay open as long as the writer. The budget is the
  // number of bytes all entries together may still write.
  EntryWriter(int target, uint64_t budget) : target_(target), budget_(budget) {}

  void write(std::istream& archive, const ZipLocalFileHeader& header, uint64_t declared) {
    auto parts = components_of(header.getFileName());
    if (parts.empty()) return;  // "./" and the like: the target itself
    // A trailing slash marks a folder entry, which is complete once enter has made its path.
    const bool is_folder = header.getFileName().back() == '/';
    const std::string leaf = is_folder ? std::string() : parts.back();
    if (!is_folder) parts.pop_back();
    const int folder = enter(parts, header);
    if (is_folder) return;
    // Tested before the file is created, so an existing file of that name is still there after
    // this refusal.
    if (declared > vl_zip::kEntrySizeLimit) throw VLPlugin_Exception(EFBIG);
    FileDescriptor out = create_file(folder, leaf, header);
    try {
      copy(archive, header, declared, out.get());
      // Closing is part of the write: an error reported only now also removes the file.
      if (::close(out.release()) != 0) raise_errno();
    } catch (...) {
      ::unlinkat(folder, leaf.c_str(), 0);
      throw;
    }
  }

 private:
  // The folder for the components, made where missing; the last one stays open for the
  // next entry, which is usually in the same folder.
  int enter(const std::vector<std::string>& parts, const ZipLocalFileHeader& header) {
    if (parts == open_parts_ && open_folder_.get() >= 0) return open_folder_.get();
    // A duplicate, so that current can be replaced and closed on the way down without closing the
    // target itself.
    FileDescriptor current(::dup(target_));
    if (current.get() < 0) raise_errno();
    for (const auto& part : parts) {
      int next = ::openat(current.get(), part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (next < 0 && errno == ENOENT) {
        // EEXIST is accepted because another process may have made the folder in between; the
        // second openat decides whether it can be entered.
        if (::mkdirat(current.get(), part.c_str(), 0777) != 0 && errno != EEXIST) raise_errno();
        next = ::openat(current.get(), part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      }
      if (next < 0) refuse_link_or_raise(current.get(), part, header);
      current = FileDescriptor(next);
    }
    // The descriptor and its components change together and only after the whole path has been
    // entered, so an exception above leaves the former pair matching.
    open_folder_ = std::move(current);
    open_parts_ = parts;
    return open_folder_.get();
  }

  // An existing file is replaced by a new one (a hard link to a file elsewhere is not
  // written through); a link in its place is refused.
  static FileDescriptor create_file(int folder, const std::string& leaf, const ZipLocalFileHeader& header) {
    struct stat st {};
    // Looks at the name itself, not at what a link points to; otherwise a link to a file would
    // pass for a file.
    if (::fstatat(folder, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
      if (S_ISLNK(st.st_mode)) Zip_Error::on_error(header, "a link is in the entry's place");
      if (S_ISDIR(st.st_mode)) throw VLPlugin_Exception(EISDIR);
      if (::unlinkat(folder, leaf.c_str(), 0) != 0) raise_errno();
    }
    // With O_EXCL, anything that takes the name after the check above makes the open fail instead
    // of being written to.
    FileDescriptor out(::openat(folder, leaf.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (out.get() < 0) refuse_link_or_raise(folder, leaf, header);
    return out;
  }

  [[noreturn]] static void refuse_link_or_raise(int folder, const std::string& part,
                                                const ZipLocalFileHeader& header) {
    // Kept before fstatat, which may overwrite errno: for a path that is no link, the error of the
    // failed open is the one raised.
    const int error = errno;
    struct stat st {};
    if (::fstatat(folder, part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
      Zip_Error::on_error(header, "the entry's path leads through a link");
    throw VLPlugin_Exception(error != 0 ? error : EIO);
  }

  void copy(std::istream& archive, const ZipLocalFileHeader& header, uint64_t declared, int out) {
    std::vector<char> buffer(1 << 16);
    uint64_t written = 0;
    try {
      // The last argument makes Poco seek to this entry's data, so the archive stream's position
      // on entry does not matter.
      Poco::Zip::ZipInputStream in(archive, header, true);
      for (;;) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        const auto n = static_cast<uint64_t>(in.gcount());
        // The last block may come back short with the stream at its end; the read after it then
        // gives 0.
        if (n == 0) break;
        written += n;
        // Tested before the block is written. With 100000 bytes declared, a second full block
        // would bring the total to 131072, so at most the first 65536 reach the disk.
        if (written > declared) Zip_Error::on_error(header, "the entry inflates past its declared size");
        if (written > budget_) throw VLPlugin_Exception(ENOSPC);
        write_all(out, buffer.data(), static_cast<std::size_t>(n));
      }
      if (in.bad() || !in.crcValid()) Zip_Error::on_error(header, "CRC mismatch");
    } catch (const Poco::Exception& e) {
      Zip_Error::on_error(header, e.displayText());
    } catch (const std::ios_base::failure& e) {
      Zip_Error::on_error(header, e.what());
    }
    // Inflating less than declared is as wrong as inflating more, even when the checksum fits.
    if (written != declared) Zip_Error::on_error(header, "the entry is shorter than declared");
    budget_ -= written;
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

// Whether the file ends with a zip end record (within the longest comment it can carry): an
// archive in which Poco finds no entry is either empty or no archive at all.
bool has_end_record(std::istream& in) {
  // 22 bytes for the record itself plus 65535 for the comment. A file of 70000 bytes is searched
  // from 4443, a shorter one than the limit from 0.
  constexpr std::streamoff kTail = 22 + 65535;
  // Reading the headers may have left the stream at its end or failed, and seeking would then do
  // nothing.
  in.clear();
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  const std::streamoff start = size > kTail ? size - kTail : 0;
  std::string tail(static_cast<std::size_t>(size - start), '\0');
  in.seekg(start);
  in.read(tail.data(), static_cast<std::streamsize>(tail.size()));
  return in && tail.find("PK\x05\x06") != std::string::npos;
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

void Zip_Error::on_error(const ZipLocalFileHeader& header, const std::string& message) {
  (void)header;
  (void)message;
  // Each entry failure raises this one code; neither the entry nor the message reaches the caller.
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
  struct stat st {};
  if (::stat(archive.c_str(), &st) != 0) return vl_code::kFileUnreadable;
  std::ifstream in(archive, std::ios::binary);
  if (!in) throw VLPlugin_Exception(vl_code::kFailed);
  // Without a folder the archive is extracted next to itself.
  const std::string target = folder.empty() ? parent_folder(archive) : folder;

  // The headers in the order they stand in the archive.
  Poco::Zip::ZipArchive zip(in);
  std::vector<const ZipLocalFileHeader*> entries;
  for (auto it = zip.headerBegin(); it != zip.headerEnd(); ++it) entries.push_back(&it->second);
  // Poco keeps the headers in a map ordered by name; sorting by start position restores the
  // archive's order.
  std::sort(entries.begin(), entries.end(),
            [](auto* a, auto* b) { return a->getStartPos() < b->getStartPos(); });
  if (entries.empty() && !has_end_record(in)) throw VLPlugin_Exception(vl_code::kFailed);
  // A separate pass before any folder is made, so one refused name leaves the disk as it was.
  for (const auto* header : entries)
    if (!is_safe_entry_name(header->getFileName())) Zip_Error::on_error(*header, "unsafe entry name");

  make_folders(target);
  // The target itself may be a link, since O_NOFOLLOW is not set here; links are refused only
  // below it.
  FileDescriptor target_folder(::open(target.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (target_folder.get() < 0) raise_errno();
  // Free space is measured once, and the writer subtracts what it writes from that figure.
  EntryWriter writer(target_folder.get(), free_space_budget(target_folder.get()));
  std::unordered_map<std::string, uint64_t> central_sizes;
  for (const auto* header : entries) {
    uint64_t declared = header->getUncompressedSize();
    if (header->searchCRCAndSizesAfterData()) {
      // The local header leaves the sizes to the central directory.
      if (central_sizes.empty())
        for (auto info = zip.fileInfoBegin(); info != zip.fileInfoEnd(); ++info)
          central_sizes.emplace(info->second.getFileName(), info->second.getUncompressedSize());
      const auto found = central_sizes.find(header->getFileName());
      declared = found != central_sizes.end() ? found->second : vl_zip::kEntrySizeLimit;
    }
    // The entry before may have left the archive stream at its end, and the seek to this one would
    // then fail.
    in.clear();
    writer.write(in, *header, declared);
  }
  return 0;
}
