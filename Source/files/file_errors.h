// File-system errors and stream failures are answered where the file operation is made, as
// the platform's error number (not as the -1 of an unexpected exception).
#pragma once

#include <cerrno>
#include <ios>

#include <boost/filesystem/exception.hpp>

#include "core/errors.h"

// Runs the file work; 0, or the error number of the file-system error or stream failure it
// raised. Other exceptions pass on.
template <class Work>
fmx::errcode file_error_code(Work&& work) {
  try {
    work();
    return 0;
  } catch (const boost::filesystem::filesystem_error& e) {
    return static_cast<fmx::errcode>(e.code().value());
  } catch (const std::ios_base::failure&) {
    return static_cast<fmx::errcode>(errno != 0 ? errno : vl_code::kFailed);
  }
}
