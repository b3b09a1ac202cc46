/*
 * Connects a plug-in to the host's calculation engine: an ExprEnv evaluates expressions and SQL
 * into a Data supplied by the caller, while static methods register and remove the plug-in's
 * functions and script steps. Every errcode result must be tested, since detail::call throws only
 * for a bad status. A registration is undone with the same plug-in id and number that made it.
 */
#pragma once

#include <cstdint>

#include "fmx/c_api.h"
#include "fmx/data.h"
#include "fmx/data_vect.h"
#include "fmx/quad_char.h"
#include "fmx/status.h"
#include "fmx/text.h"
#include "fmx/unique_handle.h"

namespace fmx {

// The evaluation environment of a call: calculations, SQL, registration.
class ExprEnv {
 public:
  // Registration flags.
  static constexpr uint32_t kDisplayInAllDialogs = 0xFF00;
  static constexpr uint32_t kMayEvaluateOnServer = 0x00000800;

  static ExprEnv* create() { return detail::call(FM_ExprEnv_Constructor1); }
  static void destroy(ExprEnv* p) noexcept {
    status_t st = 0;
    FM_ExprEnv_Delete(p, &st);
  }

  // result is passed by address and filled by the host, so it must be a live Data, for example one
  // from Data::create().
  errcode Evaluate(const Text& expression, Data& result) const {
    return detail::call(FM_ExprEnv_Evaluate, this, &expression, &result);
  }
  // parameters is a reference and cannot be left out; a statement without parameters takes an
  // empty DataVect. The separators are numeric UTF-16 units, such as 9 for a tab.
  errcode ExecuteFileSQLTextResult(const Text& expression, const Text& file_name,
                                   const DataVect& parameters, Data& result,
                                   uint16_t column_separator, uint16_t row_separator) const {
    return detail::call(FM_ExprEnv_ExecuteFileSQLTextResult, this, &expression, &file_name,
                        &parameters, &result, column_separator, row_separator);
  }
  ptrtype SessionID() const { return detail::call(FM_ExprEnv_SessionID, this); }
  ptrtype FileID() const { return detail::call(FM_ExprEnv_FileID, this); }

  // Static, so it can run where no ExprEnv exists. The host gets the function pointer itself, so
  // the code behind it must stay loaded while the registration lasts.
  static errcode RegisterExternalFunction(const QuadChar& plugin_id, int16_t function_id,
                                          const Text& name, const Text& prototype,
                                          int16_t min_args, int16_t max_args, uint32_t flags,
                                          fmx_ExtPluginType function) {
    return detail::call(FM_ExprEnv_RegisterExternalFunction, &plugin_id, function_id, &name,
                        &prototype, min_args, max_args, flags, function);
  }
  // Same as above with a description, placed before the argument counts.
  static errcode RegisterExternalFunctionEx(const QuadChar& plugin_id, int16_t function_id,
                                            const Text& name, const Text& prototype,
                                            const Text& description, int16_t min_args,
                                            int16_t max_args, uint32_t flags,
                                            fmx_ExtPluginType function) {
    return detail::call(FM_ExprEnv_RegisterExternalFunctionEx, &plugin_id, function_id, &name,
                        &prototype, &description, min_args, max_args, flags, function);
  }
  static errcode UnRegisterExternalFunction(const QuadChar& plugin_id, int16_t function_id) {
    return detail::call(FM_ExprEnv_UnRegisterExternalFunction, &plugin_id, function_id);
  }
  // A step gets a definition text where a function gets a prototype and argument limits.
  static errcode RegisterScriptStep(const QuadChar& plugin_id, int16_t step_id, const Text& name,
                                    const Text& definition, const Text& description,
                                    uint32_t flags, fmx_ExtPluginType function) {
    return detail::call(FM_ExprEnv_RegisterScriptStep, &plugin_id, step_id, &name, &definition,
                        &description, flags, function);
  }
  static errcode UnRegisterScriptStep(const QuadChar& plugin_id, int16_t step_id) {
    return detail::call(FM_ExprEnv_UnRegisterScriptStep, &plugin_id, step_id);
  }

  ExprEnv() = delete;
  ExprEnv(const ExprEnv&) = delete;
  ExprEnv& operator=(const ExprEnv&) = delete;
};

using ExprEnvUniquePtr = UniqueHandle<ExprEnv>;

}  // namespace fmx
