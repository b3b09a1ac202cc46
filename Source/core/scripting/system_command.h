// Runs a command line through the system shell and collects its standard output.
#pragma once

#include <cstdint>
#include <string>

class SystemCommand {
 public:
  // The command's standard output, bytes unchanged. The command runs as "/bin/sh -c
  // command" (running what the caller wrote is the point) in a process group of its own,
  // read through a pipe. timeout_ms < 0 waits as long as the command runs; otherwise the
  // whole call is bounded by it: when it passes, the group is killed and reaped and
  // VLPlugin_Exception 12000 is raised. A non-zero exit status is raised as the code, an end
  // by a signal as the raw wait status; a failure to start or to wait as the errno.
  // An empty command answers empty text without starting anything.
  static std::string run_with_popen(const std::string& command, int64_t timeout_ms);
};
