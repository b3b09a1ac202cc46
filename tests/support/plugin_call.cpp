/*
 * Wraps test values as host values, passes them to an external function through vlhost and copies
 * the outcome into a plain Result, so tests compare strings and numbers without touching host
 * types.
 */
#include "support/plugin_call.h"

#include "core/thread_state.h"
#include "vlhost/calls.h"

namespace vltest {

Arg::Arg(const char* utf8) : value_(vlhost::Value::text(utf8)) {}

Arg text(const std::string& utf8) { return Arg(vlhost::Value::text(utf8)); }
Arg number(const std::string& literal) { return Arg(vlhost::Value::number(literal)); }
Arg number(double value) { return Arg(vlhost::Value::number(value)); }
Arg boolean(bool value) { return Arg(vlhost::Value::boolean(value)); }

Arg container(const std::vector<Stream>& streams) {
  std::vector<vlhost::StreamBytes> s;
  for (const auto& stream : streams) s.push_back({stream.type, stream.bytes});
  return Arg(vlhost::Value::container(s));
}

Result call(fmx_ExtPluginType function, int16_t number, std::vector<Arg> args) {
  std::vector<vlhost::Value> values;
  values.reserve(args.size());
  // take moves the value out, so args holds only emptied arguments afterwards.
  for (auto& a : args) values.push_back(std::move(a).take());
  const vlhost::CallOutcome outcome = vlhost::call_external(function, number, std::move(values));
  Result r;
  r.code = outcome.code;
  // Read straight after the call, before other work on this thread can change it.
  r.last_error = g_last_error;
  r.native_type = outcome.result.native_type();
  r.text = outcome.result.text();
  r.number = outcome.result.number();
  for (auto& s : outcome.result.streams()) r.streams.push_back({s.type, s.bytes});
  // For this native type the text is the file name.
  if (r.native_type == 6) r.file_name = r.text;
  return r;
}

}  // namespace vltest
