// FM_ExprEnv_*: evaluation, SQL, ids and registration.
#include "data.h"
#include "fmx/c_api.h"
#include "registry.h"
#include "sql.h"
#include "text_encoding.h"
#include "vlhost/evaluator.h"

using namespace vlhost::rt;

namespace {

// All four characters go into the string, zero bytes included, so an id of 'A', 'B', 0, 0 gives a
// four-byte key that differs from "AB". Registering and unregistering both build their key here,
// so they agree on it.
std::string plugin_id_of(const fmx::QuadChar* id) {
  const auto& code = obj(id).code;
  return std::string(code.begin(), code.end());
}

std::string utf8_of(const fmx::Text* text) { return utf16_to_utf8(obj(text).units); }

// Builds one record for both registration calls and answers with the code from add_function. The
// texts are converted to UTF-8 first, so a null id, name or prototype throws before anything is
// registered.
fmx::errcode register_function(const fmx::QuadChar* plugin_id, int16_t function_id,
                               const fmx::Text* name, const fmx::Text* prototype,
                               const fmx::Text* description, int16_t min_args, int16_t max_args,
                               uint32_t flags, fmx_ExtPluginType function) {
  if (!function) throw HostFailure{};
  vlhost::FunctionInfo info;
  info.plugin_id = plugin_id_of(plugin_id);
  info.number = function_id;
  info.name = utf8_of(name);
  info.prototype = utf8_of(prototype);
  info.extended = description != nullptr;
  if (description) info.description = utf8_of(description);
  info.min_args = min_args;
  info.max_args = max_args;
  info.flags = flags;
  info.function = function;
  return add_function(std::move(info));
}

}  // namespace

extern "C" {

// The new environment has zero ids and empty strings, unlike the one invoke builds for a plug-in
// call, which carries the current session and file ids. Evaluating in it uses the current file and
// an empty script parameter.
fmx::ExprEnv* FM_ExprEnv_Constructor1(fmx::status_t* st) {
  return guarded(__func__, st, [] { return make_handle<fmx::ExprEnv>(EnvObj{}); });
}

void FM_ExprEnv_Delete(fmx::ExprEnv* self, fmx::status_t* st) {
  guarded_release(__func__, st, [&] { delete_handle<EnvObj>(self); });
}

fmx::errcode FM_ExprEnv_Evaluate(const fmx::ExprEnv* self, const fmx::Text* expression,
                                 fmx::Data* result, fmx::status_t* st) {
  return guarded(__func__, st, [&] {
    const EnvObj& env = obj(self);
    // Looked up before evaluating, so a null result handle fails before the calculation can run.
    DataObj& out = obj(result);
    vlhost::EvalContext context{env.file_name, env.script_parameter};
    vlhost::Evaluation e = vlhost::evaluate(obj(expression).units, context);
    // Written on failure too, so the caller must go by the returned code. The position and message
    // of an error are dropped here.
    out = e.value.object();
    return e.code;
  });
}

fmx::errcode FM_ExprEnv_ExecuteFileSQLTextResult(const fmx::ExprEnv* self,
                                                 const fmx::Text* expression,
                                                 const fmx::Text* file_name,
                                                 const fmx::DataVect* parameters,
                                                 fmx::Data* result, uint16_t column_separator,
                                                 uint16_t row_separator, fmx::status_t* st) {
  return guarded(__func__, st, [&] {
    // Called for its null check alone; the environment's own file name plays no part in the query.
    obj(self);
    DataObj& out = obj(result);
    // One branch is a temporary, so the conditional yields a copy of the vector in either case,
    // and the const reference keeps that copy alive until the lambda ends.
    const auto& params = parameters ? obj(parameters).items : std::vector<DataObj>{};
    SqlResult r = execute_sql(obj(expression).units, file_name ? obj(file_name).units : u"",
                              params, column_separator, row_separator);
    // Stored whatever the code is, so the previous value of the result does not survive a query
    // that returns an error.
    set_text(out, std::move(r.text));
    return r.code;
  });
}

fmx::ptrtype FM_ExprEnv_SessionID(const fmx::ExprEnv* self, fmx::status_t* st) {
  return guarded(__func__, st, [&] { return obj(self).session_id; });
}

fmx::ptrtype FM_ExprEnv_FileID(const fmx::ExprEnv* self, fmx::status_t* st) {
  return guarded(__func__, st, [&] { return obj(self).file_id; });
}

fmx::errcode FM_ExprEnv_RegisterExternalFunction(const fmx::QuadChar* plugin_id,
                                                 int16_t function_id, const fmx::Text* name,
                                                 const fmx::Text* prototype, int16_t min_args,
                                                 int16_t max_args, uint32_t flags,
                                                 fmx_ExtPluginType function, fmx::status_t* st) {
  return guarded(__func__, st, [&] {
    return register_function(plugin_id, function_id, name, prototype, nullptr, min_args, max_args,
                             flags, function);
  });
}

fmx::errcode FM_ExprEnv_RegisterExternalFunctionEx(
    const fmx::QuadChar* plugin_id, int16_t function_id, const fmx::Text* name,
    const fmx::Text* prototype, const fmx::Text* description, int16_t min_args, int16_t max_args,
    uint32_t flags, fmx_ExtPluginType function, fmx::status_t* st) {
  return guarded(__func__, st, [&] {
    // Rejects a null description. Without this, register_function would take the null for the
    // plain form and record the function with extended false.
    obj(description);
    return register_function(plugin_id, function_id, name, prototype, description, min_args,
                             max_args, flags, function);
  });
}

fmx::errcode FM_ExprEnv_UnRegisterExternalFunction(const fmx::QuadChar* plugin_id,
                                                   int16_t function_id, fmx::status_t* st) {
  return guarded(__func__, st,
                 [&] { return remove_function(plugin_id_of(plugin_id), function_id); });
}

fmx::errcode FM_ExprEnv_RegisterScriptStep(const fmx::QuadChar* plugin_id, int16_t step_id,
                                           const fmx::Text* name, const fmx::Text* definition,
                                           const fmx::Text* description, uint32_t flags,
                                           fmx_ExtPluginType function, fmx::status_t* st) {
  return guarded(__func__, st, [&] {
    if (!function) throw HostFailure{};
    // The fields are filled by position, and name, definition and description are all strings, so
    // a change of order in the struct would swap them without a compile error. A null description
    // throws here, since steps have no form without one.
    vlhost::ScriptStepInfo info{plugin_id_of(plugin_id), step_id,    utf8_of(name),
                                utf8_of(definition),     utf8_of(description), flags,
                                function};
    return add_script_step(std::move(info));
  });
}

fmx::errcode FM_ExprEnv_UnRegisterScriptStep(const fmx::QuadChar* plugin_id, int16_t step_id,
                                             fmx::status_t* st) {
  return guarded(__func__, st,
                 [&] { return remove_script_step(plugin_id_of(plugin_id), step_id); });
}

}  // extern "C"
