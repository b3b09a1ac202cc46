#include "core/scripting/javascript_functions.h"

#include "core/encoding.h"
#include "core/external_call.h"
#include "core/host_bridge.h"
#include "core/scripting/host_scripts.h"
#include "core/scripting/javascript.h"
#include "core/parameters.h"
#include "core/results.h"

namespace {

// The script's globals, each in the host's current environment.
class HostForJavaScript final : public JavaScriptHost {
 public:
  int script_execute(const std::string& script_name, const std::string& file_name,
                     const std::string& parameter) override {
    auto script = make_text(script_name);
    auto file = make_text(file_name);
    auto value = text_value(*make_text(parameter));
    return ExecuteScript(*script, *file, *value, *current_environment());
  }

  std::string evaluate_calculation(const std::string& calculation) override {
    return TextAsUTF8String(evaluate(*current_environment(), calculation)->GetAsText());
  }
};

}  // namespace

VL_EXTERNAL_FUNCTION(VL_EvaluateJavaScript) {
  (void)function_id;
  (void)environment;
  return run_external([&] {
    HostForJavaScript host;
    SetResult(Evaluate_JavaScript(ParameterAsUTF8String(parameters, 0), host, kScriptHeapLimit),
              result);
  });
}
