// A fresh folder per test, removed afterwards, with helpers to lay out files in it.
#pragma once

#include <fstream>
#include <string>

#include <boost/filesystem.hpp>

class TempTree {
 public:
  TempTree() {
    root_ = boost::filesystem::temp_directory_path() /
            boost::filesystem::unique_path("vl-files-test-%%%%-%%%%-%%%%");
    boost::filesystem::create_directories(root_);
  }
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;
  ~TempTree() {
    boost::system::error_code ignored;
    boost::filesystem::remove_all(root_, ignored);
  }

  const boost::filesystem::path& root() const { return root_; }
  boost::filesystem::path operator/(const std::string& name) const { return root_ / name; }

  // Writes the bytes to root/name, creating folders on the way.
  boost::filesystem::path write(const std::string& name, const std::string& bytes) const {
    auto p = root_ / name;
    boost::filesystem::create_directories(p.parent_path());
    std::ofstream(p.string(), std::ios::binary | std::ios::trunc) << bytes;
    return p;
  }

  static std::string read(const boost::filesystem::path& p) {
    std::ifstream in(p.string(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

 private:
  boost::filesystem::path root_;
};
