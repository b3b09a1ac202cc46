#include "vlhost/scripts.h"

#include <map>
#include <mutex>

#include "text_encoding.h"
#include "vlhost/evaluator.h"

namespace vlhost {
namespace {

std::mutex g_mutex;
std::map<std::string, std::string> g_scripts;  // name to body
std::vector<ScriptRun> g_runs;
ScriptReporter g_reporter;

}  // namespace

void define_script(const std::string& name, const std::string& body) {
  std::lock_guard lock(g_mutex);
  g_scripts[name] = body;
}

fmx::errcode start_script(const std::string& file, const std::string& script, uint8_t control,
                          const std::string& parameter) {
  std::string body;
  bool known;
  {
    std::lock_guard lock(g_mutex);
    const auto it = g_scripts.find(script);
    known = it != g_scripts.end();
    if (known) body = it->second;
    g_runs.push_back({file, script, control, parameter, known ? fmx::errcode{0} : kUnknownScript});
  }
  if (!known) return kUnknownScript;
  // The body runs unlocked: it may call the plug-in, which may start scripts again.
  if (!body.empty()) {
    EvalContext context;
    context.file_name = rt::utf8_to_utf16(file);
    context.script_parameter = rt::utf8_to_utf16(parameter);
    const Evaluation run = evaluate(body, context);
    ScriptReporter reporter;
    {
      std::lock_guard lock(g_mutex);
      reporter = g_reporter;
    }
    if (reporter) reporter(script, run);
  }
  return 0;
}

std::vector<ScriptRun> started_scripts() {
  std::lock_guard lock(g_mutex);
  return g_runs;
}

void set_script_reporter(ScriptReporter reporter) {
  std::lock_guard lock(g_mutex);
  g_reporter = std::move(reporter);
}

void clear_scripts() {
  std::lock_guard lock(g_mutex);
  g_scripts.clear();
  g_runs.clear();
}

}  // namespace vlhost
