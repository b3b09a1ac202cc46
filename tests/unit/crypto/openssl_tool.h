// The openssl command line as the independent peer of the tests: runs it on files in a
// private temporary folder, removed at the end.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "process/run_program.h"

class OpenSSLTool {
 public:
  OpenSSLTool() {
    std::string pattern = "/tmp/vl_openssl_XXXXXX";
    if (mkdtemp(pattern.data())) dir_ = pattern;
  }
  ~OpenSSLTool() {
    std::error_code ignored;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
  }
  OpenSSLTool(const OpenSSLTool&) = delete;
  OpenSSLTool& operator=(const OpenSSLTool&) = delete;

  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  std::string write(const std::string& name, const std::string& bytes) const {
    std::ofstream(path(name), std::ios::binary) << bytes;
    return path(name);
  }
  std::string read(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // `openssl ARGS...` with the input on standard input.
  vltest_process::Outcome run(std::vector<std::string> args, const std::string& input = "") const {
    args.insert(args.begin(), "openssl");
    return vltest_process::run(args, {}, input);
  }

 private:
  std::string dir_;
};
