/*
 * Keeps scripts by name and runs the started ones later, in the order they were started.
 * start_script answers at once and queues a copy of the body; the caller drains the queue with
 * run_started_scripts once its calculation is over. One mutex guards the shared state and is
 * released while a body or the reporter runs.
 */
#include "vlhost/scripts.h"

#include <deque>
#include <map>
#include <mutex>

#include "text_encoding.h"
#include "vlhost/environment.h"
#include "vlhost/evaluator.h"

namespace vlhost {
namespace {

std::mutex g_mutex;
std::map<std::string, std::string> g_scripts;  // name to body
std::vector<ScriptRun> g_runs;
struct QueuedScript {
  std::string script, body, file, parameter;
};
std::deque<QueuedScript> g_queue;  // started, waiting for the calculation to end
ScriptReporter g_reporter;

// Folding replaces unit by unit, so É (U+00C9) plus 0x20 matches é (U+00E9).
bool is_current_file(const std::string& file) {
  if (file.empty()) return true;
  std::u16string a = rt::utf8_to_utf16(file), b = rt::utf8_to_utf16(current_file_name());
  for (auto& c : a) c = rt::fold_case(c);
  for (auto& c : b) c = rt::fold_case(c);
  return a == b;
}

}  // namespace

void define_script(const std::string& name, const std::string& body) {
  std::lock_guard lock(g_mutex);
  g_scripts[name] = body;
}

fmx::errcode start_script(const std::string& file, const std::string& script, uint8_t control,
                          const std::string& parameter) {
  const bool current = is_current_file(file);
  std::lock_guard lock(g_mutex);
  const auto it = g_scripts.find(script);
  // The file is judged first: a wrong file with an unknown script answers kFileMissing. Refused
  // starts are logged too.
  const fmx::errcode answer = !current ? kFileMissing : it == g_scripts.end() ? kUnknownScript : 0;
  g_runs.push_back({file, script, control, parameter, answer});
  // From here `it` is a real entry. An empty body still answers 0 but is not queued, so the
  // reporter hears nothing of it.
  if (answer != 0) return answer;
  // As a real host does, the script waits until the calculation that started it is done.
  if (!it->second.empty()) g_queue.push_back({script, it->second, file, parameter});
  return 0;
}

bool run_started_scripts() {
  for (int runs = 0;; ++runs) {
    QueuedScript next;
    ScriptReporter reporter;
    {
      std::lock_guard lock(g_mutex);
      if (g_queue.empty()) return true;
      // Tested after the empty check: with a limit of 3, three runs that empty the queue give
      // true, while a fourth waiting script is dropped and gives false.
      if (runs == kMaxScriptRuns) {
        g_queue.clear();
        return false;
      }
      next = std::move(g_queue.front());
      g_queue.pop_front();
      reporter = g_reporter;
    }
    // The body runs unlocked: it may call the plug-in, which may start scripts again.
    EvalContext context;
    context.file_name = rt::utf8_to_utf16(next.file);
    context.script_parameter = rt::utf8_to_utf16(next.parameter);
    const Evaluation run = evaluate(next.body, context);
    if (reporter) reporter(next.script, run);
  }
}

std::vector<ScriptRun> started_scripts() {
  std::lock_guard lock(g_mutex);
  return g_runs;
}

void set_script_reporter(ScriptReporter reporter) {
  std::lock_guard lock(g_mutex);
  g_reporter = std::move(reporter);
}

// The reporter stays set.
void clear_scripts() {
  std::lock_guard lock(g_mutex);
  g_scripts.clear();
  g_runs.clear();
  g_queue.clear();
}

}  // namespace vlhost
