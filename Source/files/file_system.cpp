#include "files/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string_view>
#include <type_traits>
#include <utility>

#include <Poco/Exception.h>
#include <Poco/File.h>
#include <boost/filesystem/directory.hpp>
#include <boost/filesystem/exception.hpp>
#include <boost/filesystem/operations.hpp>

#include "core/errors.h"
#include "files/file_descriptor.h"

namespace fs = boost::filesystem;

namespace {

fmx::errcode errno_code() noexcept {
  return static_cast<fmx::errcode>(errno != 0 ? errno : EIO);
}

fs::filesystem_error file_system_error(const char* what, const fs::path& p, int error) {
  return fs::filesystem_error(what, p, boost::system::error_code(error, boost::system::system_category()));
}

// A folder's identity: the device and inode it lives on, so a folder reached again through a
// link is recognised.
struct FolderId {
  dev_t device;
  ino_t inode;
  bool operator==(const FolderId&) const = default;
};

FolderId folder_id(const fs::path& p) {
  struct stat st {};
  if (::stat(p.c_str(), &st) != 0) throw file_system_error("stat", p, errno);
  return {st.st_dev, st.st_ino};
}

bool is_on_path(const std::vector<FolderId>& ancestors, const FolderId& id) {
  return std::find(ancestors.begin(), ancestors.end(), id) != ancestors.end();
}

// Whether `inner` is `outer` or lies below it (both canonical, compared by component).
bool lies_within(const fs::path& inner, const fs::path& outer) {
  auto i = inner.begin();
  for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
    if (i == inner.end() || *i != *o) return false;
  }
  return true;
}

void copy_entry(const fs::path& from, const fs::path& to, std::vector<FolderId>& ancestors) {
  auto st = fs::status(from);
  if (st.type() == fs::file_not_found && fs::is_symlink(fs::symlink_status(from))) {
    // A link that leads nowhere is copied as the link it is.
    fs::copy_symlink(from, to);
    return;
  }
  if (!fs::is_directory(st)) {
    // Opening a pipe or socket would wait for a writer without end; refuse it with the code
    // copy_file gives other sources that are no regular file.
    if (st.type() == fs::fifo_file || st.type() == fs::socket_file)
      throw file_system_error("copy_file", from, ENOSYS);
    fs::copy_file(from, to, fs::copy_options::none);
    return;
  }
  auto id = folder_id(from);
  if (is_on_path(ancestors, id)) {
    // A link back to a folder being copied: copy the link itself so the copy ends.
    fs::copy_symlink(from, to);
    return;
  }
  // create_directory answers false for an existing target; a copy never merges. The
  // folder's own permissions are set once its content is in: a read-only source would
  // otherwise make a copy nothing can be written into.
  if (!fs::create_directory(to)) throw file_system_error("create_directory", to, EEXIST);
  ancestors.push_back(id);
  for (fs::directory_iterator it(from), end; it != end; ++it)
    copy_entry(it->path(), to / it->path().filename(), ancestors);
  ancestors.pop_back();
  fs::permissions(to, st.permissions());
}

// Removes everything in the open folder. Entries are opened relative to their folder and
// never through a link: a folder swapped for a link meanwhile is removed as the link.
void remove_folder_content(int folder) {
  int handle = ::dup(folder);
  if (handle < 0) throw VLPlugin_Exception(errno);
  std::unique_ptr<DIR, void (*)(DIR*)> dir(::fdopendir(handle), [](DIR* d) { ::closedir(d); });
  if (!dir) {
    ::close(handle);
    throw VLPlugin_Exception(errno);
  }
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir.get());
    if (entry == nullptr) break;
    const char* name = entry->d_name;
    if (std::string_view(name) == "." || std::string_view(name) == "..") continue;
    // An entry that is gone meanwhile needs no removing.
    if (::unlinkat(folder, name, 0) == 0 || errno == ENOENT) continue;
    if (errno != EISDIR && errno != EPERM) throw VLPlugin_Exception(errno);
    FileDescriptor sub(::openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (sub.get() < 0) {
      // No longer a folder (swapped for a link or file): remove what stands there now.
      if ((errno == ELOOP || errno == ENOTDIR) && ::unlinkat(folder, name, 0) == 0) continue;
      if (errno == ENOENT) continue;
      throw VLPlugin_Exception(errno);
    }
    remove_folder_content(sub.get());
    if (::unlinkat(folder, name, AT_REMOVEDIR) != 0 && errno != ENOENT)
      throw VLPlugin_Exception(errno);
  }
  if (errno != 0) throw VLPlugin_Exception(errno);
}

// The folders that hold `target` (those that exist), by identity.
std::vector<FolderId> folders_holding(const fs::path& target) {
  std::vector<FolderId> ids;
  for (auto p = target.parent_path(); !p.empty(); p = p.parent_path()) {
    struct stat st {};
    if (::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) ids.push_back({st.st_dev, st.st_ino});
    if (p == p.root_path()) break;
  }
  return ids;
}

// Whether the copy of `folder` would enter one of the `holding` folders: it follows folder
// links as copy_entry does (and, as it does, not into a folder on the current path). A
// folder that cannot be read is left to the copy itself to report.
bool reaches_any(const fs::path& folder, const std::vector<FolderId>& holding,
                 std::vector<FolderId>& on_path) {
  boost::system::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    struct stat st {};
    if (::stat(it->path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
    const FolderId id{st.st_dev, st.st_ino};
    if (is_on_path(on_path, id)) continue;
    if (is_on_path(holding, id)) return true;
    on_path.push_back(id);
    const bool found = reaches_any(it->path(), holding, on_path);
    on_path.pop_back();
    if (found) return true;
  }
  return false;
}

void append_utf32(std::wstring& out, const std::string& s) {
  // Never more characters than bytes: write in place, then cut to what was written.
  const std::size_t old_size = out.size();
  out.resize(old_size + s.size());
  wchar_t* w = out.data() + old_size;
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const auto* end = p + s.size();
  while (p < end) {
    unsigned c = *p;
    if (c < 0x80) {
      *w++ = static_cast<wchar_t>(c);
      ++p;
      continue;
    }
    int extra = (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
    unsigned cp = extra > 0 ? c & (0x3F >> extra) : 0;
    bool ok = extra > 0 && end - p > extra;
    for (int k = 1; ok && k <= extra; ++k) {
      if ((p[k] & 0xC0) != 0x80) ok = false;
      cp = (cp << 6) | (p[k] & 0x3F);
    }
    static constexpr unsigned kMinimum[] = {0, 0x80, 0x800, 0x10000};
    if (!ok || cp < kMinimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      *w++ = L'\uFFFD';
      ++p;
      continue;
    }
    *w++ = static_cast<wchar_t>(cp);
    p += extra + 1;
  }
  out.resize(static_cast<std::size_t>(w - out.data()));
}

struct DirectoryCloser {
  void operator()(DIR* d) const noexcept { ::closedir(d); }
};

// The walk of a listing: depth first, a folder before its contents, in the order the file
// system gives; folder links are followed unless they lead back to a folder on the path.
// Types come from the folder read itself, so only links and file systems that give no
// type cost a status call.
template <class Use>
class FolderWalk {
 public:
  FolderWalk(int64_t type_filter, bool recurse, bool include_hidden, Use& use)
      : type_filter_(type_filter), recurse_(recurse), include_hidden_(include_hidden), use_(use) {}

  void walk(const std::string& folder, std::vector<FolderId>& on_path) {
    std::unique_ptr<DIR, DirectoryCloser> dir(::opendir(folder.c_str()));
    if (!dir) throw VLPlugin_Exception(errno);
    std::string prefix = folder;
    if (prefix.empty() || prefix.back() != '/') prefix += '/';
    for (;;) {
      errno = 0;
      const dirent* entry = ::readdir(dir.get());
      if (entry == nullptr) break;
      std::string_view name(entry->d_name);
      if (name == "." || name == "..") continue;
      std::string path = prefix;
      path += name;
      struct stat st {};
      bool is_folder = entry->d_type == DT_DIR;
      bool have_status = false;
      if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
        // A link that leads nowhere (or to itself) is no folder.
        have_status = ::stat(path.c_str(), &st) == 0;
        is_folder = have_status && S_ISDIR(st.st_mode);
      }
      bool enter = false;
      FolderId id{};
      if (is_folder && recurse_) {
        if (!have_status && ::stat(path.c_str(), &st) != 0) throw VLPlugin_Exception(errno);
        id = {st.st_dev, st.st_ino};
        enter = !is_on_path(on_path, id);
      }
      bool wanted = type_filter_ == vl_files::kListEverything ||
                    (is_folder && type_filter_ == vl_files::kListFolders) ||
                    (!is_folder && type_filter_ == vl_files::kListFiles);
      if (wanted && (include_hidden_ || !Poco::File(path).isHidden())) use_(path, is_folder);
      if (enter) {
        on_path.push_back(id);
        walk(path, on_path);
        on_path.pop_back();
      }
    }
    if (errno != 0) throw VLPlugin_Exception(errno);
  }

 private:
  int64_t type_filter_;
  bool recurse_;
  bool include_hidden_;
  Use& use_;
};

// Calls `use` with the path (as text) of every entry below the folder that passes the
// filters, and whether it is a folder.
template <class Use>
void for_each_listed_entry(const fs::path& folder, int64_t type_filter, bool recurse,
                           bool include_hidden, Use&& use) {
  try {
    std::vector<FolderId> on_path{folder_id(folder)};
    FolderWalk<std::remove_reference_t<Use>> walk(type_filter, recurse, include_hidden, use);
    walk.walk(folder.native(), on_path);
  } catch (const fs::filesystem_error& e) {
    throw VLPlugin_Exception(e.code().value());
  } catch (const Poco::Exception& e) {
    throw VLPlugin_Exception(e.code());
  }
}

}  // namespace

fmx::errcode write_to_file(const fs::path& path, const std::vector<char>& bytes,
                           std::ios_base::openmode mode) {
  try {
    auto parent = path.parent_path();
    if (parent.empty()) return EINVAL;
    boost::system::error_code ec;
    auto st = fs::status(parent, ec);
    if (ec || st.type() == fs::file_not_found) fs::create_directories(parent);
  } catch (const fs::filesystem_error& e) {
    return static_cast<fmx::errcode>(e.code().value());
  }

  int flags = O_WRONLY | O_CREAT | O_CLOEXEC | ((mode & std::ios_base::app) ? O_APPEND : O_TRUNC);
  // Opened without waiting, so a pipe with no reader fails at once instead of holding the
  // host's thread; writes then block as usual.
  FileDescriptor fd(::open(path.c_str(), flags | O_NONBLOCK, 0666));
  if (fd.get() < 0) return errno_code();
  int status_flags = ::fcntl(fd.get(), F_GETFL);
  if (status_flags < 0 || ::fcntl(fd.get(), F_SETFL, status_flags & ~O_NONBLOCK) < 0)
    return errno_code();

  if (auto code = write_all(fd.get(), bytes); code != 0) return code;
  if (::close(fd.release()) != 0) return errno_code();
  return 0;
}

fmx::errcode write_all(int fd, const std::vector<char>& bytes) {
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno_code();
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return 0;
}

std::unique_ptr<VLPathList> list_files_in_directory(const fs::path& folder, int64_t type_filter,
                                                    bool recurse, bool include_hidden) {
  auto list = std::make_unique<VLPathList>();
  for_each_listed_entry(folder, type_filter, recurse, include_hidden,
                        [&list](const std::string& p, bool) { list->push_back(path_as_wide(p)); });
  return list;
}

void strip_folder_prefix(VLPathList& list, const std::wstring& folder) {
  if (folder.empty()) return;
  for (auto& entry : list) {
    if (entry.size() >= folder.size() && entry.compare(0, folder.size(), folder) == 0)
      entry.erase(0, folder.size());
  }
}

bool recursive_directory_copy(const fs::path& from, const fs::path& to) {
  if (fs::is_directory(fs::status(from))) {
    const auto target = fs::weakly_canonical(to);
    if (lies_within(target, fs::canonical(from)))
      throw file_system_error("recursive_directory_copy", to, EINVAL);
    // A target below a folder the source links to is the same fault, reached by a link.
    // An existing target fails with 17 before anything is entered.
    if (!fs::exists(fs::symlink_status(to))) {
      std::vector<FolderId> on_path{folder_id(from)};
      if (reaches_any(from, folders_holding(target), on_path))
        throw file_system_error("recursive_directory_copy", to, EINVAL);
    }
  }
  std::vector<FolderId> ancestors;
  copy_entry(from, to, ancestors);
  return true;
}

uint64_t file_or_directory_size(const fs::path& path) {
  uint64_t total = 0;
  // Inside a folder, entries that hold no bytes (pipes, sockets, devices) count 0.
  auto add = [&total](const fs::path& item, bool in_folder) {
    auto st = fs::symlink_status(item);
    if (fs::is_symlink(st)) {
      struct stat link {};
      total += ::lstat(item.c_str(), &link) == 0 ? static_cast<uint64_t>(link.st_size) : 0;
    } else if (!in_folder || fs::is_regular_file(st)) {
      total += fs::file_size(item);
    }
  };
  if (fs::is_directory(fs::status(path)))
    for_each_listed_entry(path, vl_files::kListFiles, true, true,
                          [&add](const std::string& item, bool) { add(fs::path(item), true); });
  else
    add(path, false);
  return total;
}

void remove_tree(const fs::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return;
    throw file_system_error("remove", path, errno);
  }
  if (S_ISDIR(st.st_mode)) {
    FileDescriptor folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (folder.get() < 0) throw file_system_error("remove", path, errno);
    try {
      remove_folder_content(folder.get());
    } catch (const VLPlugin_Exception& e) {
      throw file_system_error("remove", path, e.code());
    }
    if (::rmdir(path.c_str()) != 0) throw file_system_error("remove", path, errno);
  } else if (::unlink(path.c_str()) != 0) {
    throw file_system_error("remove", path, errno);
  }
}

void for_each_entry_below(const fs::path& folder,
                          const std::function<void(const std::string&, bool)>& visit) {
  for_each_listed_entry(folder, vl_files::kListEverything, true, true, visit);
}

std::wstring path_as_wide(const std::string& path) {
  std::wstring out;
  out.reserve(path.size());
  append_utf32(out, path);
  return out;
}

std::wstring path_as_wide(const fs::path& path) { return path_as_wide(path.native()); }

namespace {

constexpr int kMaxLinks = 40;  // as the kernel's own limit on a path's links

std::string read_link(const boost::filesystem::path& link) {
  std::vector<char> buffer(256);
  for (;;) {
    const ssize_t n = readlink(link.c_str(), buffer.data(), buffer.size());
    if (n < 0) return {};
    if (static_cast<size_t>(n) < buffer.size()) return std::string(buffer.data(), static_cast<size_t>(n));
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace

boost::filesystem::path final_link_target(boost::filesystem::path path) {
  for (int hops = 0; hops <= kMaxLinks; ++hops) {
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return path;
    const boost::filesystem::path link = read_link(path);
    if (link.empty()) return {};
    path = link.is_absolute() ? link : path.parent_path() / link;
  }
  return {};  // a loop, or a chain longer than the kernel would follow
}
