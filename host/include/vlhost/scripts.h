// Host scripts: the ones the host knows and a record of every start the plug-in asked for.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "fmx/types.h"
#include "vlhost/evaluator.h"

namespace vlhost {

struct ScriptRun {
  std::string file;  // UTF-8, as the plug-in gave them
  std::string script;
  uint8_t control = 0;
  std::string parameter;
  fmx::errcode answer = 0;
};

constexpr fmx::errcode kUnknownScript = 104;
constexpr fmx::errcode kFileMissing = 100;  // a file other than the current one
// Runs one call of run_started_scripts may make: a script that starts itself, or a ring
// of scripts, ends there (a real host stops such a loop at a limit of its own).
constexpr int kMaxScriptRuns = 10000;

// Makes a script known; a non-empty body is a calculation run at each start with the
// parameter as Get ( ScriptParameter ).
void define_script(const std::string& name, const std::string& body = {});
// Starts a script as the start-script callback does: records it, answers kFileMissing for
// a file other than the current one (names compared without regard to case; an empty
// name is the current file), 0 for a known
// script and kUnknownScript otherwise. A body does not run yet: it is queued until the
// calculation that started it is done.
fmx::errcode start_script(const std::string& file, const std::string& script, uint8_t control,
                          const std::string& parameter);
// Runs the queued bodies in the order they were started, also those their runs start; false
// when it stopped after kMaxScriptRuns runs (the rest of the queue is dropped).
bool run_started_scripts();
std::vector<ScriptRun> started_scripts();
// Called with a script's name and the evaluation of its body each time a body has run
// (vlhost shows it); none by default.
using ScriptReporter = std::function<void(const std::string& script, const Evaluation& run)>;
void set_script_reporter(ScriptReporter reporter);
// Forgets the known scripts, the record and the queue.
void clear_scripts();

}  // namespace vlhost
