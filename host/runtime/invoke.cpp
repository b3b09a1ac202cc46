/*
 * Carries calls from the host into plug-in functions and script steps. The callers pack the values
 * into a DataVectObj or look up a registration by name or number first, and all of them end in
 * invoke, which passes the host objects as SDK references. The plug-in writes its answer straight
 * into the outcome's result, and its return value becomes the code.
 */
#include "invoke.h"

#include "vlhost/calls.h"
#include "vlhost/environment.h"
#include "vlhost/registry.h"

namespace vlhost {
namespace rt {

fmx::errcode invoke(fmx_ExtPluginType function, int16_t number, DataVectObj& arguments,
                    DataObj& result, const EvalContext& context) {
  // Lives on this stack frame, so the environment reference is valid only until the function
  // returns.
  EnvObj env{kCurrentSessionId, kCurrentFileId, context.file_name, context.script_parameter};
  return function(number, *handle<fmx::ExprEnv>(&env), *handle<fmx::DataVect>(&arguments),
                  *handle<fmx::Data>(&result));
}

}  // namespace rt

namespace {

CallOutcome call_with(fmx_ExtPluginType function, int16_t number, rt::DataVectObj& vect) {
  CallOutcome out;
  out.code = rt::invoke(function, number, vect, out.result.object(), EvalContext{});
  return out;
}

}  // namespace

CallOutcome call_external(fmx_ExtPluginType function, int16_t number,
                          const std::vector<Value>& arguments) {
  rt::DataVectObj vect;
  vect.items.reserve(arguments.size());
  for (const auto& a : arguments) vect.items.push_back(a.object());
  return call_with(function, number, vect);
}

CallOutcome call_external(fmx_ExtPluginType function, int16_t number,
                          std::vector<Value>&& arguments) {
  rt::DataVectObj vect;
  vect.items.reserve(arguments.size());
  // Moves each value's contents into the vector, so the caller's values must not be relied on
  // afterwards.
  for (auto& a : arguments) vect.items.push_back(std::move(a.object()));
  return call_with(function, number, vect);
}

CallOutcome call_function(const std::string& name, const std::vector<Value>& arguments) {
  const auto f = find_function(name);
  // The code tells a missing registration apart from a call; the result stays a default value.
  if (!f) return {kNotRegistered, {}};
  return call_external(f->function, f->number, arguments);
}

CallOutcome perform_script_step(const std::string& plugin_id, int16_t number,
                                const std::vector<Value>& arguments) {
  const auto s = find_script_step(plugin_id, number);
  if (!s) return {kNotRegistered, {}};
  return call_external(s->function, s->number, arguments);
}

}  // namespace vlhost
