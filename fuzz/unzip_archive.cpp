// Extracts mutated archives with VL_Unzip into a folder deep inside a private working
// folder: no crash, and nothing appears anywhere but inside the target, where there are
// only files and folders (never a link).
//
// Poco sizes a buffer from a Zip64 end record's size field before reading it: the plug-in
// answers such an archive with 7 (the allocation fails and is caught), but the sanitizer
// stops at the allocation itself, so inputs whose record claims more bytes than they hold
// are skipped.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>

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

bool claims_oversized_zip64_record(const uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (auto at = bytes.find("PK\x06\x06"); at != std::string_view::npos; at = bytes.find("PK\x06\x06", at + 1)) {
    if (at + 12 > size) return true;
    uint64_t record_size = 0;
    for (int i = 7; i >= 0; --i) record_size = (record_size << 8) | data[at + 4 + i];
    if (record_size > size) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size > kMaxInput || claims_oversized_zip64_record(data, size)) return 0;
  static vltest::PluginSession session;
  static Workspace w;
  std::ofstream(w.archive.string(), std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  vltest::call(VL_Unzip, 170, {vltest::text(w.archive.string()), vltest::text(w.target.string())});
  check_nothing_outside(w);
  fs::remove_all(w.target);
  return 0;
}
