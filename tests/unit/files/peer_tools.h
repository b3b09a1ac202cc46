// The standard tools the archive, picture and document tests check against, and Python's
// zipfile for archives no archiver would write.
#pragma once

#include <string>
#include <vector>

#include <boost/filesystem/path.hpp>

#include "process/run_program.h"

namespace peer {

inline vltest_process::Outcome tool(const std::vector<std::string>& argv) {
  return vltest_process::run(argv);
}

// An archive with the entries (name, bytes) in order, written by Python's zipfile with the
// names exactly as given, deflated unless `method` says otherwise; `patch` (Python
// statements on the bytearray `b`) may then change any byte of it.
inline vltest_process::Outcome python_zip(const boost::filesystem::path& archive,
                                          const std::vector<std::pair<std::string, std::string>>& entries,
                                          const std::string& patch = "",
                                          const std::string& method = "zipfile.ZIP_DEFLATED") {
  std::vector<std::string> argv = {"/usr/bin/python3", "-c",
                                   "import sys, zipfile, struct\n"
                                   "a = sys.argv[1:]\n"
                                   "with zipfile.ZipFile(a[0], 'w', " + method + ") as z:\n"
                                   "    for i in range(1, len(a), 2):\n"
                                   "        z.writestr(a[i], a[i + 1])\n"
                                   "b = bytearray(open(a[0], 'rb').read())\n" +
                                       patch +
                                       "\nopen(a[0], 'wb').write(b)\n",
                                   archive.string()};
  for (const auto& [name, bytes] : entries) {
    argv.push_back(name);
    argv.push_back(bytes);
  }
  return tool(argv);
}

}  // namespace peer
