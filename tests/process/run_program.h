// Runs a program for a test and captures its exit status, standard output and standard error
// apart: directly with an argument vector (no shell in between, so nothing needs quoting), or
// through /bin/sh for the few tests that pipe standard tools together.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vltest_process {

struct Outcome {
  int status = -1;  // the exit status; -1 when the program did not start or died of a signal
  std::string out;
  std::string err;
};

// The program's whole environment, "NAME=value" entries; none given: this process's.
using Environment = std::vector<std::string>;

// argv[0] is a path, or a name looked up in PATH. The input is the program's standard input.
Outcome run(const std::vector<std::string>& argv, const std::optional<Environment>& environment = {},
            const std::string& input = "");

// Runs `/bin/sh -c script`; the arguments become the script's "$1", "$2", … so that paths and
// expressions reach it unquoted.
Outcome shell(const std::string& script, const std::vector<std::string>& arguments = {},
              const std::optional<Environment>& environment = {});

// This process's environment without the named variables.
Environment environment_without(const std::vector<std::string>& names);

// The built command line host, and a run of it with the arguments.
std::string vlhost_path();
Outcome vlhost(const std::vector<std::string>& arguments, const std::optional<Environment>& environment = {},
               const std::string& input = "");

}  // namespace vltest_process
