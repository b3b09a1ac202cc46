/*
 * Turns path parameters into file-system operations and reports their outcome to the host. Each
 * function parses its parameters and works inside run_external. Create, delete, move and copy
 * share one helper that makes the error number the result, while size and date set a result only
 * on success and otherwise just return the number as the call's code. The existence test queries
 * the status itself, and the listing calls its helpers directly.
 */
#include "files/folder_functions.h"

#include <boost/filesystem/operations.hpp>

#include "core/external_call.h"
#include "core/parameters.h"
#include "core/results.h"
#include "core/time_conversions.h"
#include "files/file_errors.h"
#include "files/file_system.h"

namespace fs = boost::filesystem;

namespace {

// The operation's error number is both the result and the call's code.
template <class Operation>
fmx::errcode answer_with_error_number(Operation&& operation, fmx::Data& result) {
  // The result is set on failure too, so the caller reads either 0 or the error number from it.
  auto code = file_error_code(operation);
  SetResult(static_cast<double>(code), result);
  return code;
}

}  // namespace

VL_EXTERNAL_FUNCTION(VL_FolderCreate) {
  return run_external([&] {
    auto folder = ParameterAsPath(parameters, 0);
    // A folder that already exists is no error: missing levels are made and the number stays 0.
    return answer_with_error_number([&] { fs::create_directories(folder); }, result);
  });
}

VL_EXTERNAL_FUNCTION(VL_FileDelete) {
  return run_external([&] {
    auto path = ParameterAsPath(parameters, 0);
    return answer_with_error_number([&] { remove_tree(path); }, result);
  });
}

VL_EXTERNAL_FUNCTION(VL_FileMove) {
  return run_external([&] {
    auto from = ParameterAsPath(parameters, 0);
    auto to = ParameterAsPath(parameters, 1);
    // An existing destination file is replaced. On POSIX systems a move to another file system
    // fails, since a rename copies no data.
    return answer_with_error_number([&] { fs::rename(from, to); }, result);
  });
}

VL_EXTERNAL_FUNCTION(VL_FileCopy) {
  return run_external([&] {
    auto from = ParameterAsPath(parameters, 0);
    auto to = ParameterAsPath(parameters, 1);
    return answer_with_error_number([&] { recursive_directory_copy(from, to); }, result);
  });
}

VL_EXTERNAL_FUNCTION(VL_FileExists) {
  return run_external([&]() -> fmx::errcode {
    boost::system::error_code ec;
    auto status = fs::status(ParameterAsPath(parameters, 0), ec);
    // Tested before ec because a missing path sets ec as well; in the other order it would end as
    // an error instead of the answer 0.
    if (status.type() == fs::file_not_found) {
      SetResult(0.0, result);
      return 0;
    }
    if (ec) return static_cast<fmx::errcode>(ec.value());
    SetResult(1.0, result);
    return 0;
  });
}

VL_EXTERNAL_FUNCTION(VL_FileListFolder) {
  return run_external([&] {
    auto folder = ParameterAsPath(parameters, 0);
    auto type_filter = ParameterAsLong(parameters, 1, vl_files::kListFiles);
    bool recurse = ParameterAsBoolean(parameters, 2, false);
    bool full_paths = ParameterAsBoolean(parameters, 3, false);
    bool include_hidden = ParameterAsBoolean(parameters, 4, true);
    auto list = list_files_in_directory(folder, type_filter, recurse, include_hidden);
    if (!full_paths) strip_folder_prefix(*list, path_as_wide(folder));
    SetResult(*list, result);  // one line per entry
  });
}

VL_EXTERNAL_FUNCTION(VL_FileSize) {
  return run_external([&] {
    auto path = ParameterAsPath(parameters, 0);
    uint64_t size = 0;
    auto code = file_error_code([&] { size = file_or_directory_size(path); });
    if (code == 0) SetResult(static_cast<double>(size), result);
    return code;
  });
}

VL_EXTERNAL_FUNCTION(VL_FileModificationTimestamp) {
  return run_external([&] {
    auto path = ParameterAsPath(parameters, 0);
    std::time_t modified = 0;
    auto code = file_error_code([&] { modified = fs::last_write_time(path); });
    if (code == 0) SetResult(static_cast<double>(std_time_to_timestamp(modified)), result);
    return code;
  });
}
