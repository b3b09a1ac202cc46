/*
 * Adapts the plug-in's calls to the host: strings are converted to UTF-8 and the script is
 * started, or the current session and file are filled in. Exceptions become kBadArgument, so that
 * none reaches the plug-in.
 */
#include "callbacks.h"

#include "data.h"
#include "text_encoding.h"
#include "vlhost/environment.h"
#include "vlhost/scripts.h"

namespace vlhost::rt {

constexpr fmx::errcode kBadArgument = 2;

fmx::errcode start_script_callback(const fmx::Text* file_name, const fmx::Text* script_name,
                                   uint8_t control, const fmx::Data* parameter) {
  try {
    // A null pointer counts as an empty string for each of the three.
    const std::string file = file_name ? utf16_to_utf8(obj(file_name).units) : std::string();
    const std::string script = script_name ? utf16_to_utf8(obj(script_name).units) : std::string();
    const std::string param = parameter ? utf16_to_utf8(text_of(obj(parameter))) : std::string();
    return start_script(file, script, control, param);
  } catch (...) {
    return kBadArgument;
  }
}

fmx::errcode current_env_callback(fmx::ExprEnv* env) {
  if (!env) return kBadArgument;
  try {
    EnvObj& e = obj(env);
    e.session_id = kCurrentSessionId;
    e.file_id = kCurrentFileId;
    e.file_name.clear();  // the current file
    return 0;
  } catch (...) {
    return kBadArgument;
  }
}

}  // namespace vlhost::rt
