// The command line of vlhost.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace vlhost::cli {

struct Options {
  std::string plugin;  // empty: ../lib/libvelmora.so beside the executable
  int interface_version = 57;
  int application_type = 1;
  std::string database;
  std::string out;
  bool raw = false;
  bool list = false;
  std::string list_name;  // --list NAME: that function alone
  bool help = false;
  bool version = false;
  std::vector<std::pair<std::string, std::string>> scripts;  // name, calculation
  std::vector<std::string> expressions;
};

// Throws std::invalid_argument with a message for the user.
Options parse_options(int argc, char** argv);
// The synopsis line, printed after a usage error.
std::string usage();
// The whole help: synopsis, every option, standard input, the exit codes.
std::string help();

}  // namespace vlhost::cli
