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

std::string temporary_path() {
  static const std::string path = [] {
    std::error_code ec;
    auto dir = std::filesystem::temp_directory_path(ec);
    if (ec) dir = "/tmp";
    dir /= "vlhost-" + std::to_string(::getpid());
    std::filesystem::create_directories(dir, ec);
    return "/Local" + dir.string() + "/";
  }();
  return path;
}

}  // namespace vlhost
