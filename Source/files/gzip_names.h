// Default file names of gzip results.
#pragma once

#include <string>

// "a.txt" gives "a.txt.gz".
std::string gzip_file_name(const std::string& name);
// A final extension of exactly ".gz" (case matters) is removed: "data.tar.gz" gives
// "data.tar", "notes.GZ" stays.
std::string ungzip_file_name(const std::string& name);
