#include "core/scripting/platform_functions.h"

#include <string>

#include "core/containers.h"
#include "core/external_call.h"
#include "core/parameters.h"
#include "core/results.h"
#include "platform/linux/bundle_identifier.h"
#include "platform/linux/clipboard.h"
#include "platform/linux/device_name.h"
#include "platform/linux/platform_hooks.h"
#include "platform/linux/preferences.h"
#include "platform/linux/url_opener.h"
#include "platform/linux/wide_text.h"

namespace {

constexpr int16_t kReadPreference = 161;

// The domain parameter; when it is not given, the bundle identifier + ".plugin-user".
std::string preference_domain(const fmx::DataVect& parameters, uint32_t i) {
  return ParameterAsUTF8String(parameters, i,
                               std::string(kPluginBundleIdentifier) + ".plugin-user");
}

}  // namespace

VL_EXTERNAL_FUNCTION(VL_ClipboardGetText) {
  return run_external(
      [&] { SetResult(ClipboardText(ParameterAsWideString(parameters, 0)), result); });
}

VL_EXTERNAL_FUNCTION(VL_ClipboardSetText) {
  return run_external([&] {
    const std::string text = ParameterAsUTF8String(parameters, 0);
    SetResult(SetClipboardText(text, ParameterAsWideString(parameters, 1)) ? 1.0 : 0.0, result);
  });
}

VL_EXTERNAL_FUNCTION(VL_ClipboardGetFile) {
  return run_external([&] {
    const std::wstring type = ParameterAsWideString(parameters, 0);
    const std::string file_name = ParameterAsUTF8String(parameters, 1, UTF8FromWide(type));
    SetResult(file_name, ClipboardFile(type), "FILE", result);
  });
}

VL_EXTERNAL_FUNCTION(VL_ClipboardSetFile) {
  return run_external([&] {
    const auto bytes = ParameterAsVectorUnsignedChar(parameters, 0);
    const std::wstring type = ParameterAsWideString(parameters, 1);
    SetResult(!type.empty() && SetClipboardFile(bytes, type) ? 1.0 : 0.0, result);
  });
}

VL_EXTERNAL_FUNCTION(VL_ClipboardFormats) {
  return TextConstantFunction(ClipboardFormats(), result);
}

VL_EXTERNAL_FUNCTION(VL_OpenURL) {
  return run_external(
      [&] { SetResult(OpenURL(ParameterAsWideString(parameters, 0)) ? 1.0 : 0.0, result); });
}

VL_EXTERNAL_FUNCTION(VL_PreferenceSet) {
  return run_external([&] {
    const std::string key = ParameterAsUTF8String(parameters, 0);
    const std::string value = ParameterAsUTF8String(parameters, 1);
    SetResult(SetPreference(key, value, preference_domain(parameters, 2)) ? 1.0 : 0.0, result);
  });
}

VL_EXTERNAL_FUNCTION(VL_Preference) {
  return run_external([&] {
    const std::string key = ParameterAsUTF8String(parameters, 0);
    const std::string domain = preference_domain(parameters, 1);
    if (function_id == kReadPreference) {
      SetResult(GetPreference(key, domain), result);
    } else {
      DeletePreference(key, domain);
    }
  });
}

VL_EXTERNAL_FUNCTION(VL_GetMachineName) {
  return run_external([&] { SetResult(get_machine_name(), result); });
}
