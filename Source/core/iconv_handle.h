// An owned iconv conversion.
#pragma once

#include <iconv.h>

#include <cerrno>
#include <memory>
#include <string>
#include <type_traits>

#include "core/errors.h"

struct IconvCloser {
  void operator()(iconv_t cd) const noexcept { iconv_close(cd); }
};
using IconvHandle = std::unique_ptr<std::remove_pointer_t<iconv_t>, IconvCloser>;

// Raises VLPlugin_Exception with the errno when iconv cannot convert between the two.
inline IconvHandle open_conversion(const std::string& to, const std::string& from) {
  iconv_t cd = iconv_open(to.c_str(), from.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) throw VLPlugin_Exception(errno);
  return IconvHandle(cd);
}
