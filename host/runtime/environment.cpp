#include "vlhost/environment.h"

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <mutex>

namespace vlhost {
namespace {

std::mutex g_mutex;
std::string g_file_name = "Untitled";
std::atomic<bool> g_allow_abort{true};

}  // namespace

void set_current_file_name(const std::string& name) {
  std::lock_guard lock(g_mutex);
  g_file_name = name;
}

std::string current_file_name() {
  std::lock_guard lock(g_mutex);
  return g_file_name;
}

void set_allow_abort(bool allowed) { g_allow_abort = allowed; }
bool allow_abort() { return g_allow_abort; }

// The process's own temporary folder, removed with everything in it when the process ends.
class TemporaryFolder {
 public:
  TemporaryFolder() {
    std::error_code ec;
    path_ = std::filesystem::temp_directory_path(ec);
    if (ec) path_ = "/tmp";
    path_ /= "vlhost-" + std::to_string(::getpid());
    created_ = std::filesystem::create_directories(path_, ec);
  }
  ~TemporaryFolder() {
    std::error_code ec;
    // A forked child that exits must not take its parent's folder away.
    if (created_ && ::getpid() == owner_) std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  bool created_ = false;
  pid_t owner_ = ::getpid();
};

std::string temporary_path() {
  static const TemporaryFolder folder;
  return "/Local" + folder.path().string() + "/";
}

}  // namespace vlhost
