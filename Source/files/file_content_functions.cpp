/*
 * Writes a value's bytes to a file and reads a file into a container. File errors come back as the
 * call's code, and an export sets the path as its result even when the write fails.
 */
#include "files/file_content_functions.h"

#include <boost/filesystem/operations.hpp>

#include "core/containers.h"
#include "core/external_call.h"
#include "core/parameters.h"
#include "core/results.h"
#include "files/file_errors.h"
#include "files/file_reading.h"
#include "files/file_system.h"
#include "files/temporary_file.h"

namespace fs = boost::filesystem;

VL_EXTERNAL_FUNCTION(VL_ExportFieldContents) {
  return run_external([&] {
    auto bytes = ParameterAsVectorChar(parameters, 0);
    // Exactly two parameters name the target, even an empty one; otherwise a temporary file
    // is made (a missing temporary folder fails the call with no result).
    if (parameters.Size() == 2) {
      auto target = ParameterAsPath(parameters, 1);
      auto code = write_to_file(target, bytes, vl_files::kReplaceMode);
      SetResult(target.string(), result);
      return code;
    }
    auto created = create_temporary_file();
    auto code = write_and_close(created, bytes);
    if (code != 0) {
      // A failed write leaves no partial temporary file. The non-throwing remove keeps the write's
      // own error code as the answer.
      boost::system::error_code ignored;
      fs::remove(created.path, ignored);
    }
    SetResult(created.path.string(), result);
    return code;
  });
}

VL_EXTERNAL_FUNCTION(VL_FileImport) {
  return run_external([&] {
    auto path = ParameterAsPath(parameters, 0);
    bool compress = ParameterAsBoolean(parameters, 1, false);
    std::vector<char> bytes;
    // Stream and file-system errors become a code here; the exception for a missing file passes
    // through.
    auto code = file_error_code([&] { bytes = ReadFileAsBinary(path); });
    // Only the last path component becomes the name: /a/b.txt is stored as b.txt.
    if (code == 0) SetResult(path.filename().string(), bytes, compress ? "ZLIB" : "FILE", result);
    return code;
  });
}
