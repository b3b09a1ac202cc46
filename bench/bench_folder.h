// A private folder for a benchmark's generated inputs, removed at the end, and the
// process's peak memory.
#pragma once

#include <sys/resource.h>

#include <string>

#include <boost/filesystem.hpp>

namespace bench_files {

class BenchFolder {
 public:
  // `pattern` names the folder in the temporary folder, "%" giving random digits.
  explicit BenchFolder(const std::string& pattern)
      : root_(boost::filesystem::temp_directory_path() / boost::filesystem::unique_path(pattern)) {
    boost::filesystem::create_directories(root_);
  }
  ~BenchFolder() {
    boost::system::error_code ignored;
    boost::filesystem::remove_all(root_, ignored);
  }
  BenchFolder(const BenchFolder&) = delete;
  BenchFolder& operator=(const BenchFolder&) = delete;
  const boost::filesystem::path& root() const { return root_; }

 private:
  boost::filesystem::path root_;
};

inline long peak_rss_mb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024;
}

}  // namespace bench_files
