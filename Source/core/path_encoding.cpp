/*
 * Builds a UTF-8 locale and imbues Boost.Filesystem with it once; the function-local static keeps
 * later calls from repeating it.
 */
#include "core/path_encoding.h"

#include <locale>

#include <boost/filesystem/detail/utf8_codecvt_facet.hpp>
#include <boost/filesystem/path.hpp>

void ImbueUTF8Paths() {
  static const bool imbued = [] {
    std::locale utf8(std::locale::classic(), new boost::filesystem::detail::utf8_codecvt_facet);
    boost::filesystem::path::imbue(utf8);
    return true;
  }();
  (void)imbued;
}
