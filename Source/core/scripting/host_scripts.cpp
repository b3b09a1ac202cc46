#include "core/scripting/host_scripts.h"

#include <new>

#include "core/encoding.h"
#include "core/errors.h"
#include "core/host_bridge.h"

namespace {
constexpr uint8_t kScriptControl = 3;
}

fmx::errcode ExecuteScript(const fmx::Text& script_name, const fmx::Text& file_name,
                           const fmx::Data& parameter, const fmx::ExprEnv& environment) noexcept {
  try {
    const fmx::Text* file = &file_name;
    fmx::DataUniquePtr current_file;
    if (file_name.GetSize() == 0) {
      current_file = evaluate(environment, "Get ( FileName )");
      file = &current_file->GetAsText();
    }
    return start_script_callback()(file, &script_name, kScriptControl, &parameter);
  } catch (const std::bad_alloc&) {
    return vl_code::kOutOfMemory;
  } catch (...) {
    return vl_code::kFailed;
  }
}

bool AllowUserAbort(const fmx::ExprEnv& environment) {
  return evaluate(environment, "Get ( AllowAbortState )")->GetAsBoolean();
}

std::string GetFileMakerTemporaryDirectory(const fmx::ExprEnv& environment) {
  return posix_path_from_host_path(
      TextAsUTF8String(evaluate(environment, "Get ( TemporaryPath )")->GetAsText()));
}

std::string posix_path_from_host_path(const std::string& host_path) {
  auto slash = host_path.find('/', 1);
  return slash == std::string::npos ? std::string() : host_path.substr(slash);
}
