// Runs the system's gzip command on bytes through files in a private temporary folder, so
// tests can check our streams against the standard tool.
#pragma once

#include <stdlib.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

class GzipCommand {
 public:
  GzipCommand() {
    std::string pattern = "/tmp/vl_gzip_XXXXXX";
    if (mkdtemp(pattern.data())) dir_ = pattern;
  }
  ~GzipCommand() {
    if (!dir_.empty()) std::system(("rm -rf '" + dir_ + "'").c_str());
  }
  GzipCommand(const GzipCommand&) = delete;
  GzipCommand& operator=(const GzipCommand&) = delete;

  // `gzip -t` of the bytes: true when the tool accepts them as complete gzip data.
  bool accepts(const std::vector<char>& gz) {
    write("in.gz", gz);
    return run("gzip -t '" + path("in.gz") + "' 2>/dev/null") == 0;
  }
  // `zcat` of the bytes; empty when the tool fails.
  std::vector<char> zcat(const std::vector<char>& gz) {
    write("in.gz", gz);
    if (run("zcat '" + path("in.gz") + "' > '" + path("out") + "' 2>/dev/null") != 0) return {};
    return read("out");
  }
  // `gzip` with the given options (say "-9") of the bytes.
  std::vector<char> gzip(const std::vector<char>& bytes, const std::string& options = "-9") {
    write("plain", bytes);
    run("gzip " + options + " -c '" + path("plain") + "' > '" + path("plain.gz") + "'");
    return read("plain.gz");
  }

 private:
  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  static int run(const std::string& command) { return std::system(command.c_str()); }
  void write(const std::string& name, const std::vector<char>& bytes) const {
    std::ofstream(path(name), std::ios::binary).write(bytes.data(), bytes.size());
  }
  std::vector<char> read(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  std::string dir_;
};
