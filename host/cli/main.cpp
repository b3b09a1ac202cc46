// vlhost: loads the plug-in, evaluates calculations with it and prints their results.
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>

#include "options.h"
#include "print.h"
#include "vlhost/calls.h"
#include "vlhost/environment.h"
#include "vlhost/error_meanings.h"
#include "vlhost/evaluator.h"
#include "vlhost/host.h"
#include "vlhost/registry.h"
#include "vlhost/scripts.h"
#include "vlhost/sql.h"

namespace {

namespace fs = std::filesystem;
using namespace vlhost;

// Exit statuses: 1 covers a failed call or script, an unexpected init answer and a caught
// exception; 2 covers wrong usage and expressions that do not parse.
constexpr int kExitCallFailed = 1;
constexpr int kExitUsage = 2;
constexpr uint8_t kPluginDescriptionString = 129;
constexpr uint64_t kStringCapacity = 1024;

// Resolves the link to the running executable, so the result does not depend on the current
// directory: /opt/x/bin/vlhost gives /opt/x/lib/libvelmora.so. If the link cannot be read, the
// fallback path is relative to the current directory.
std::string default_plugin() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return "../lib/libvelmora.so";
  return (exe.parent_path() / ".." / "lib" / "libvelmora.so").lexically_normal().string();
}

void print_function(const FunctionInfo& f) {
  // The registered description starts with the blank that follows the bar.
  const auto start = f.description.find_first_not_of(' ');
  // Fields are separated by tabs. A negative max_args means no upper limit, so a minimum of 1 with
  // a maximum of -1 prints as "1-*".
  std::cout << f.number << '\t' << f.name << '\t' << f.prototype << '\t' << f.min_args << '-'
            << (f.max_args < 0 ? std::string("*") : std::to_string(f.max_args)) << '\t'
            << (f.shown() ? "shown" : "hidden") << '\t'
            << (start == std::string::npos ? std::string() : f.description.substr(start)) << '\n';
}

// The thread's last error as the plug-in reports it, or the call's own code.
long last_error_or(fmx::errcode code) {
  // The plug-in may not register this function, so the registry is asked first. The call's own
  // code is also the answer when the query itself fails.
  if (!find_function(std::string("VL_GetLastError"))) return code;
  const CallOutcome r = call_function("VL_GetLastError", {});
  return r.code == 0 ? static_cast<long>(r.result.number()) : code;
}

// "error: N (meaning)", with SQLite's own message beside the host's SQL code.
std::string error_line(const Evaluation& e) {
  const long code = last_error_or(e.code);
  std::string meaning = error_meaning(e.function, code);
  const std::string sql = take_sql_failure();
  // The SQL message is added only to the host's SQL code. With meaning M and message S the
  // brackets hold "M: S"; with no meaning they hold S alone.
  if (code == kSqlError && !sql.empty()) meaning += (meaning.empty() ? "" : ": ") + sql;
  return "error: " + std::to_string(code) + (meaning.empty() ? "" : " (" + meaning + ")");
}

// "syntax error at position 7: …", or "… at line 3, position 7: …" for a line of standard
// input (line counted from 1, 0 for none).
std::string syntax_line(const Evaluation& e, std::size_t line = 0) {
  return std::string(e.status == EvalStatus::kUnknownFunction ? "unknown function" : "syntax error") +
         " at " + (line ? "line " + std::to_string(line) + ", " : std::string()) + "position " +
         std::to_string(e.position) + ": " + e.message;
}

// Set when a script run since the last expression failed.
bool script_failed = false;

// A script's own result or error, shown as the script runs.
void report_script(const std::string& script, const Evaluation& e, bool raw) {
  // Accumulates, so a later script that succeeds does not hide an earlier failure. run_all clears
  // it before running the scripts of each expression.
  script_failed = script_failed || e.status != EvalStatus::kOk;
  std::ostringstream line;
  switch (e.status) {
    case EvalStatus::kOk: cli::print_result(line, e.value, raw); break;
    case EvalStatus::kCallFailed: line << error_line(e) << '\n'; break;
    default: line << syntax_line(e) << '\n'; break;
  }
  // Script lines go to standard error, which leaves standard output to the expressions' results.
  // Flushing first keeps the two in order when both reach the same terminal.
  std::cout.flush();
  std::cerr << "script " << script << ": " << line.str();
}

// kFailed lets the run go on and ends in status 1. kUsage ends in status 2 and also stops a run of
// EXPR arguments.
enum class Outcome { kOk, kFailed, kUsage };

// Evaluates the expressions of one run and remembers between them whether the --out file has been
// written.
class Session {
 public:
  explicit Session(const cli::Options& options) : options_(options) {}

  // `line`: the expression's line of standard input, 0 for an EXPR argument.
  Outcome run(const std::string& expression, std::size_t line) {
    take_sql_failure();  // only this expression's SQL failure is shown
    const Evaluation e = evaluate(expression);
    switch (e.status) {
      case EvalStatus::kOk:
        cli::print_result(std::cout, e.value, options_.raw);
        // The result is printed before --out is tried, so a refused write still shows the value
        // but turns the outcome into kUsage.
        return options_.out.empty() ? Outcome::kOk : write_out(e.value);
      case EvalStatus::kCallFailed:
        std::cout.flush();
        std::cerr << error_line(e) << '\n';
        return Outcome::kFailed;
      default:
        std::cout.flush();
        std::cerr << syntax_line(e, line) << '\n';
        return Outcome::kUsage;
    }
  }

 private:
  // Accepts one container per run. The type is checked first, so a number that follows a written
  // container is reported as not being a container.
  Outcome write_out(const Value& value) {
    std::cout.flush();
    const std::string& file = options_.out;
    if (!cli::is_container(value)) {
      std::cerr << "vlhost: --out " << file << " needs a container result; this one is "
                << (value.native_type() == 2 ? "a number" : "text") << ", nothing is written\n";
      return Outcome::kUsage;
    }
    if (out_written_) {
      std::cerr << "vlhost: --out " << file
                << " already holds an earlier container result; give one container "
                   "expression per --out\n";
      return Outcome::kUsage;
    }
    if (!cli::write_main_stream(value, file)) {
      std::cerr << "vlhost: the container holds no stream to write to " << file << '\n';
      return Outcome::kUsage;
    }
    // Set only after a successful write, so a container without a stream leaves the file free for
    // a later expression.
    out_written_ = true;
    return Outcome::kOk;
  }

  // Held by reference: the options must outlive the session, as they do in run_all.
  const cli::Options& options_;
  bool out_written_ = false;
};

int run_all(Host& host, const cli::Options& options) {
  for (const auto& [name, calc] : options.scripts) {
    // Every script is checked before any expression runs, so a broken one ends the run with status
    // 2 even if nothing would have started it.
    const Evaluation check = check_syntax(calc);
    if (check.status != EvalStatus::kOk) {
      std::cerr << "vlhost: --script " << name << ": " << syntax_line(check) << '\n';
      return kExitUsage;
    }
  }
  if (!options.list_name.empty()) {
    const auto f = find_function(options.list_name);
    if (!f) {
      std::cerr << "vlhost: no function is registered as " << options.list_name << '\n';
      return kExitUsage;
    }
    print_function(*f);
  } else if (options.list) {
    for (const auto& f : registered_functions()) print_function(f);
  }
  Session session(options);
  // Kept apart and only ever raised, so a later success cannot clear them and the final status can
  // rank them.
  bool failed = false, usage = false;
  // Returns false only when the expression itself was a usage error. A failed call or script
  // returns true, and the next expression still runs.
  const auto one = [&](const std::string& expression, std::size_t line) {
    const Outcome o = session.run(expression, line);
    // As a real host does between calculations: scripts the expression started run, then
    // work deferred to idle time.
    script_failed = false;
    // Reached after a failed expression too, since scripts may have been started before the
    // failure.
    if (!run_started_scripts()) {
      std::cout.flush();
      std::cerr << "vlhost: scripts stopped after " << kMaxScriptRuns
                << " runs started by one expression (a script that starts itself?)\n";
      script_failed = true;
    }
    host.idle(0);
    failed = failed || o == Outcome::kFailed || script_failed;
    usage = usage || o == Outcome::kUsage;
    return o != Outcome::kUsage;
  };
  if (!options.expressions.empty()) {
    // The first usage error ends the run, and the remaining arguments are not evaluated.
    for (const auto& e : options.expressions)
      if (!one(e, 0)) return kExitUsage;
  } else if (!options.list) {
    // As sqlite3 and bc do, a line that does not parse is reported and the next is read.
    std::string line;
    for (std::size_t number = 1; std::getline(std::cin, line); ++number) {
      if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
      one(line, number);
    }
  }
  return usage ? kExitUsage : failed ? kExitCallFailed : 0;
}

// The plug-in's version from its description ("Version: 4.1.4" on the first line).
std::string plugin_version(Host& host) {
  // The text is UTF-16 and only its first line is used. Each unit outside ASCII becomes '?', so a
  // surrogate pair gives two. Without the prefix, the whole first line is returned.
  std::u16string units = host.get_string(kPluginDescriptionString, kStringCapacity);
  std::string text;
  for (char16_t u : units) {
    if (u == '\n' || u == '\r') break;
    text += u < 0x80 ? static_cast<char>(u) : '?';
  }
  const std::string prefix = "Version: ";
  return text.rfind(prefix, 0) == 0 ? text.substr(prefix.size()) : text;
}

}  // namespace

int main(int argc, char** argv) {
  cli::Options options;
  try {
    options = cli::parse_options(argc, argv);
  } catch (const std::invalid_argument& e) {
    std::cerr << "vlhost: " << e.what() << '\n' << cli::usage() << "(vlhost --help tells more)\n";
    return kExitUsage;
  }
  // Answered before the database is opened or the plug-in loaded, so help works without either.
  if (options.help) {
    std::cout << cli::help();
    return 0;
  }
  try {
    if (!options.database.empty()) {
      open_current_database(options.database);
      // Only the last extension is dropped: /data/Sales.v2.db becomes "Sales.v2".
      set_current_file_name(fs::path(options.database).stem().string());
    }
    for (const auto& [name, calc] : options.scripts) define_script(name, calc);
    // The reporter is in place before run_all can start a script. It copies the raw flag, so it
    // does not depend on the lifetime of the options.
    set_script_reporter([raw = options.raw](const std::string& script, const Evaluation& e) {
      report_script(script, e, raw);
    });
    const std::string plugin = options.plugin.empty() ? default_plugin() : options.plugin;
    Host host(plugin);
    InitOptions init;
    init.interface_version = static_cast<int16_t>(options.interface_version);
    init.application_type = static_cast<uint8_t>(options.application_type);
    const uint64_t answer = host.init(init);
    // Any other answer ends the run before an expression is evaluated, with the host shut down
    // first.
    if (answer != fmx::kInitAnswer) {
      std::cerr << "vlhost: the plug-in answered init with " << answer << '\n';
      host.shutdown();
      return kExitCallFailed;
    }
    // Comes after init because the plug-in's part of the line is read from the loaded plug-in. No
    // expression or script runs in this case.
    if (options.version) {
      std::string host_version;
      for (char16_t u : init.host_version) host_version += static_cast<char>(u);
      std::cout << "vlhost " << host_version << " (interface version " << init.interface_version
                << ")\nplug-in " << plugin_version(host) << " (" << plugin << ")\n";
      host.shutdown();
      return 0;
    }
    // The status is held so that the host is shut down after the last expression and before main
    // returns.
    const int status = run_all(host, options);
    host.shutdown();
    return status;
  } catch (const std::exception& e) {
    std::cerr << "vlhost: " << e.what() << '\n';
    return kExitCallFailed;
  }
}
