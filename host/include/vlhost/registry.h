// The host's registry of external functions and plug-in script steps, filled by the
// plug-in's FM_ExprEnv_Register* calls. One per process, as the registering calls carry no
// host object.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fmx/types.h"

namespace vlhost {

struct FunctionInfo {
  std::string plugin_id;  // four bytes
  int16_t number = 0;
  std::string name;  // UTF-8
  std::string prototype;
  std::string description;  // empty for the plain form
  int16_t min_args = 0;
  int16_t max_args = 0;  // below 0: no upper bound
  uint32_t flags = 0;
  bool extended = false;  // registered through the Ex form
  fmx_ExtPluginType function = nullptr;
  bool shown() const { return (flags & 0xFF00u) == 0xFF00u; }
};

struct ScriptStepInfo {
  std::string plugin_id;
  int16_t number = 0;
  std::string name;
  std::string definition;
  std::string description;
  uint32_t flags = 0;
  fmx_ExtPluginType function = nullptr;
};

// Host codes of registration answers.
constexpr fmx::errcode kRegistrationRefused = 1;

// Every registered function, in registration order.
std::vector<FunctionInfo> registered_functions();
std::vector<ScriptStepInfo> registered_script_steps();
// By name, without regard to case; null when none.
std::shared_ptr<const FunctionInfo> find_function(const std::string& name);
std::shared_ptr<const FunctionInfo> find_function(const std::u16string& name);
std::shared_ptr<const FunctionInfo> find_function(const std::string& plugin_id, int16_t number);
std::shared_ptr<const ScriptStepInfo> find_script_step(const std::string& plugin_id,
                                                       int16_t number);
// Registering this number (of any plug-in) answers kRegistrationRefused from now on.
void refuse_registration(int16_t number);
// Drops every registered function and script step (the refusals stay).
void clear_registrations();
// Empties the registry and the refusals.
void clear_registry();

}  // namespace vlhost
