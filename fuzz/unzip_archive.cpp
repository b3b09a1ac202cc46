// Extracts mutated archives with VL_Unzip into a folder deep inside a private working
// folder: no crash, and nothing appears anywhere but inside the target, where there are
// only files and folders (never a link). An archive whose structure is refused (-1) leaves
// no target folder at all.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include <boost/filesystem.hpp>

#include "files/zip_functions.h"
#include "support/plugin_call.h"

namespace fs = boost::filesystem;

namespace {

constexpr std::size_t kMaxInput = 1 << 16;

struct Workspace {
  Workspace() {
    root = fs::temp_directory_path() / fs::unique_path("vl-fuzz-unzip-%%%%-%%%%-%%%%");
    // Deep enough that a name climbing out a few levels would still land inside `root`.
    target = root / "a/b/c/target";
    fs::create_directories(target.parent_path());
    archive = root / "archive.zip";
  }
  ~Workspace() {
    boost::system::error_code ignored;
    fs::remove_all(root, ignored);
  }
  fs::path root, target, archive;
};

// Every entry of the working folder is the archive, a folder on the way to the target, or
// lies inside the target as a plain file or folder.
void check_nothing_outside(const Workspace& w) {
  const std::string inside = w.target.string() + "/";
  for (fs::recursive_directory_iterator it(w.root), end; it != end; ++it) {
    const fs::path& p = it->path();
    if (p == w.archive || p == w.root / "a" || p == w.root / "a/b" || p == w.root / "a/b/c" ||
        p == w.target)
      continue;
    if (p.string().compare(0, inside.size(), inside) != 0) std::abort();
    const auto type = fs::symlink_status(p).type();
    if (type != fs::regular_file && type != fs::directory_file) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size > kMaxInput) return 0;
  static vltest::PluginSession session;
  static Workspace w;
  std::ofstream(w.archive.string(), std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  const auto r = vltest::call(VL_Unzip, 170, {vltest::text(w.archive.string()), vltest::text(w.target.string())});
  if (r.last_error == -1 && fs::exists(w.target)) std::abort();
  check_nothing_outside(w);
  fs::remove_all(w.target);
  return 0;
}
