// A URL opener for tests: a script that records the arguments it was started with.
#pragma once

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "scoped_environment.h"

// An opener that records its arguments, one per NUL-terminated field, in a file.
class RecordingOpener {
 public:
  RecordingOpener() {
    std::ofstream script(script_path());
    script << "#!/bin/sh\nprintf '%s\\0' \"$@\" > '" << record_path().string() << ".part'\n"
           << "/bin/mv '" << record_path().string() << ".part' '" << record_path().string()
           << "'\n";
    script.close();
    chmod(script_path().c_str(), 0755);
  }
  std::filesystem::path script_path() const { return folder.path() / "opener"; }
  std::filesystem::path record_path() const { return folder.path() / "argv"; }
  const std::filesystem::path& path() const { return folder.path(); }

  // The recorded arguments; waits a while, since the opener runs on its own.
  std::vector<std::string> arguments() const {
    for (int i = 0; i < 500 && !std::filesystem::exists(record_path()); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(record_path(), std::ios::binary);
    std::vector<std::string> fields;
    std::string field;
    while (std::getline(in, field, '\0')) fields.push_back(field);
    return fields;
  }

 private:
  TemporaryFolder folder;
};
