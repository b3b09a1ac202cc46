/*
 * Adds or drops one trailing suffix, so "a.gz.gz" becomes "a.gz"; other names come back unchanged.
 */
#include "files/gzip_names.h"

#include <boost/filesystem/path.hpp>

std::string gzip_file_name(const std::string& name) { return name + ".gz"; }

std::string ungzip_file_name(const std::string& name) {
  boost::filesystem::path path(name);
  if (path.extension() != ".gz") return name;
  return path.replace_extension().string();
}
