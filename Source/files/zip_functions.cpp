#include "files/zip_functions.h"

#include <map>
#include <string>
#include <vector>

#include "core/external_call.h"
#include "core/parameters.h"
#include "core/results.h"
#include "files/file_errors.h"
#include "files/unzip_archive.h"
#include "files/zip_archive.h"

namespace {

// Runs the archive work; its code is set as the numeric result. File-system errors give
// their number and no result.
template <class Work>
fmx::errcode answer_with_code(fmx::Data& result, Work&& work) {
  fmx::errcode code = 0;
  const fmx::errcode file_error = file_error_code([&] { code = work(); });
  if (file_error != 0) return file_error;
  SetResult(static_cast<double>(code), result);
  return code;
}

}  // namespace

VL_EXTERNAL_FUNCTION(VL_Unzip) {
  return run_external([&] {
    const std::string archive = ParameterAsUTF8String(parameters, 0);
    const std::string folder = ParameterAsUTF8String(parameters, 1);
    return answer_with_code(result, [&] { return UnZip(archive, folder); });
  });
}

VL_EXTERNAL_FUNCTION(VL_Zip) {
  return run_external([&] {
    const auto list = ParameterAsStringValueList(parameters, 0, true, true);
    // One path per key, the later path winning; packed in key order.
    std::map<std::string, std::string> by_key;
    fmx::errcode noted = 0;
    for (const auto& path : list->values) {
      auto [it, inserted] = by_key.insert_or_assign(zip_key(path), path);
      if (!inserted) noted = vl_code::kZipDuplicateKey;
    }
    std::vector<std::string> paths;
    for (const auto& entry : by_key) paths.push_back(entry.second);
    const std::string archive = ParameterAsUTF8String(parameters, 1);
    return answer_with_code(result, [&] {
      const fmx::errcode code = Zip(paths, archive);
      return code != 0 ? code : noted;
    });
  });
}
