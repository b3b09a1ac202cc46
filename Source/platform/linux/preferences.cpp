#include "platform/linux/preferences.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <vector>

#include "core/errors.h"
#include "platform/linux/preference_format.h"
#include "platform/linux/unique_fd.h"

namespace {

std::string home_folder() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
      found->pw_dir && *found->pw_dir)
    return found->pw_dir;
  return {};
}

void make_folder(const std::string& path) {
  if (::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST) return;
  if (errno != ENOENT) throw_errno();
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos || slash == 0) throw_errno();
  make_folder(path.substr(0, slash));
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) throw_errno();
}

int open_retrying(const std::string& path, int flags, mode_t mode = 0) {
  int fd;
  do fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
  while (fd < 0 && errno == EINTR);
  return fd;
}

// The whole file; empty when it does not exist.
std::string read_file(const std::string& path) {
  UniqueFd fd(open_retrying(path, O_RDONLY));
  if (!fd) {
    if (errno == ENOENT) return {};
    throw_errno();
  }
  std::string text;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw_errno();
    if (n == 0) return text;
    text.append(buffer, static_cast<std::size_t>(n));
  }
}

void write_all(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw_errno();
    done += static_cast<std::size_t>(n);
  }
}

// Writes the text to a temporary file beside path, flushes it to disk and renames it over
// path, then flushes the folder so the rename itself survives a crash. Only the holder of
// the domain's lock writes, so one fixed temporary name is enough, and a file left by a
// writer that died is simply overwritten.
void replace_file(const std::string& folder, const std::string& path, const std::string& text) {
  const std::string temporary = path + ".tmp";
  {
    UniqueFd fd(open_retrying(temporary, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0600));
    if (!fd) throw_errno();
    write_all(fd.get(), text);
    if (::fsync(fd.get()) != 0) throw_errno();
  }
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    throw VLPlugin_Exception(error);
  }
  UniqueFd directory(open_retrying(folder, O_RDONLY | O_DIRECTORY));
  if (directory) ::fsync(directory.get());
}

// Holds the domain's lock file with flock for the owner's lifetime. flock excludes other
// processes and every other descriptor of this one; the mutex keeps this process's threads
// apart as well where flock is emulated with per-process locks (NFS).
class DomainLock {
 public:
  explicit DomainLock(const std::string& lock_path) : guard_(mutex()) {
    fd_ = UniqueFd(open_retrying(lock_path, O_RDWR | O_CREAT | O_NOFOLLOW, 0600));
    if (!fd_) throw_errno();
    while (::flock(fd_.get(), LOCK_EX) != 0) {
      if (errno != EINTR) throw_errno();
    }
  }

 private:
  static std::mutex& mutex() {
    static std::mutex writers;  // process-wide: every preference writer of this process
    return writers;
  }
  std::lock_guard<std::mutex> guard_;
  UniqueFd fd_;  // closing it releases the flock
};

// Rereads the domain, applies the change and replaces the file, all under the lock.
// False when the preferences are not available.
bool update_domain(const std::string& domain,
                   const std::function<std::string(std::string_view)>& change) {
  const auto folder = PreferencesFolder();
  if (!folder) return false;
  make_folder(*folder);
  const std::string path = *folder + "/" + DomainFileName(domain);
  DomainLock lock(path + ".lock");
  replace_file(*folder, path, change(read_file(path)));
  return true;
}

}  // namespace

std::optional<std::string> PreferencesFolder() {
  std::string base;
  // A relative XDG_CONFIG_HOME is invalid and ignored, as the XDG base directory rules say.
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && config[0] == '/') {
    base = config;
  } else {
    const std::string home = home_folder();
    if (home.empty()) return std::nullopt;
    base = home + "/.config";
  }
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  return base + "/velmora";
}

std::string DomainFileName(const std::string& domain) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string name;
  for (char ch : domain) {
    const auto c = static_cast<unsigned char>(ch);
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '.' || c == '_' || c == '-';
    if (plain) {
      name += ch;
    } else {
      name += '%';
      name += kHex[c >> 4];
      name += kHex[c & 0xF];
    }
  }
  // The suffix keeps "." and ".." from naming folders and keeps domain files apart from
  // the lock and temporary files beside them.
  return name + ".prefs";
}

bool SetPreference(const std::string& key, const std::string& value, const std::string& domain) {
  return update_domain(domain,
                       [&](std::string_view text) { return WithPreference(text, key, value); });
}

// Reading needs no lock: the file is only ever replaced whole, by rename.
std::string GetPreference(const std::string& key, const std::string& domain) {
  const auto folder = PreferencesFolder();
  if (!folder) return {};
  return FindPreference(read_file(*folder + "/" + DomainFileName(domain)), key).value_or("");
}

void DeletePreference(const std::string& key, const std::string& domain) {
  update_domain(domain, [&](std::string_view text) { return WithoutPreference(text, key); });
}
