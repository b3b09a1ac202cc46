#include "core/scripting/script_step_functions.h"

#include <charconv>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "core/external_call.h"
#include "core/host_bridge.h"
#include "core/host_connection.h"
#include "core/parameters.h"
#include "core/results.h"
#include "core/scripting/script_step_text.h"
#include "core/scripting/script_variables.h"
#include "core/value_list_keys.h"

thread_local std::map<int16_t, std::string> g_script_steps;

namespace {

fmx::QuadCharUniquePtr plugin_id() {
  if (!PluginInitialised()) throw std::runtime_error("the plug-in is not initialised");
  return PluginId();
}

int16_t step_number(const fmx::DataVect& parameters, uint32_t i) {
  return static_cast<int16_t>(ParameterAsLong(parameters, i, 0));
}

// A number as calculation code: a point before the fraction and every digit the number
// holds (the shortest text that reads back as it), never an exponent.
std::string number_code(double number) {
  char buffer[400];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::fixed);
  return end.ec == std::errc() ? std::string(buffer, end.ptr) : std::string("0");
}

// A parameter as it is filled into a step's calculation. Numbers, times and timestamps come
// from their number, not the host's display text (a time shows as 10:30:15, a decimal may
// show with a comma), fractions kept; dates and booleans are whole numbers.
std::string step_value_text(const fmx::DataVect& parameters, uint32_t i) {
  switch (parameters.At(i).GetNativeType()) {
    case fmx::Data::kDTDate:
    case fmx::Data::kDTBoolean:
      return std::to_string(ParameterAsLong(parameters, i, 0));
    case fmx::Data::kDTNumber:
    case fmx::Data::kDTTime:
    case fmx::Data::kDTTimeStamp:
      return number_code(DataAsDouble(parameters.At(i)));
    default:
      return ParameterAsUTF8String(parameters, i);
  }
}

}  // namespace

VL_EXTERNAL_FUNCTION(VL_ScriptStepInstall) {
  (void)function_id;
  (void)environment;
  (void)result;
  return run_external([&]() -> fmx::errcode {
    auto name = text_parameter(parameters, 0);
    auto definition = text_parameter(parameters, 1);
    auto description = text_parameter(parameters, 3);
    const int16_t step = step_number(parameters, 2);
    const fmx::errcode code =
        fmx::ExprEnv::RegisterScriptStep(*plugin_id(), step, *name, *definition, *description,
                                         kScriptStepFlags, VL_ScriptStepPerform);
    if (code == 0) g_script_steps[step] = ParameterAsUTF8String(parameters, 4);
    return code;
  });
}

VL_EXTERNAL_FUNCTION(VL_ScriptStepRemove) {
  (void)function_id;
  (void)environment;
  (void)result;
  return run_external([&]() -> fmx::errcode {
    const int16_t step = step_number(parameters, 0);
    const fmx::errcode code = fmx::ExprEnv::UnRegisterScriptStep(*plugin_id(), step);
    if (code == 0) g_script_steps.erase(step);
    return code;
  });
}

VL_EXTERNAL_FUNCTION(VL_ScriptStepPerform) {
  return run_external([&]() -> fmx::errcode {
    const std::string calculation = g_script_steps[function_id];
    const uint32_t count = parameters.Size();
    std::vector<std::string> values;
    values.reserve(count);
    for (uint32_t i = 0; i < count; ++i) values.push_back(step_value_text(parameters, i));
    auto text = make_text(fill_step_placeholders(calculation, values));
    return evaluation_failure(environment.Evaluate(*text, result));
  });
}

VL_EXTERNAL_FUNCTION(VL_ExtractScriptVariables) {
  (void)function_id;
  (void)environment;
  return run_external([&] {
    const std::wstring text = ParameterAsWideString(parameters, 0);
    const std::wstring starters = ParameterAsWideString(parameters, 1, L"$");
    // Every name found, repeats included, as views of the text; then each first appearance
    // kept, the key table sized once for all names (they rarely repeat in a calculation).
    std::vector<std::wstring_view> found;
    scan_script_variables(text, starters, [&](std::wstring_view name) { found.push_back(name); });
    vl_keys::KeyTable<wchar_t> seen(/*case_sensitive=*/true, found.size());
    std::vector<std::wstring_view> kept;
    std::size_t length = 0;
    vl_keys::for_each_hashed(seen, found, [&](std::wstring_view name, std::uint64_t h) {
      if (!seen.insert(name, h).second) return;
      kept.push_back(name);
      length += name.size() + 1;
    });
    std::wstring joined;
    joined.reserve(length);
    for (std::size_t i = 0; i < kept.size(); ++i) {
      if (i) joined += L'\r';
      joined += kept[i];
    }
    SetResult(joined, result);
  });
}
