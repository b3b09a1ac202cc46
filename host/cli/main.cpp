// vlhost: loads the plug-in, evaluates calculations with it and prints their results.
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <string>

#include "options.h"
#include "print.h"
#include "vlhost/calls.h"
#include "vlhost/environment.h"
#include "vlhost/evaluator.h"
#include "vlhost/host.h"
#include "vlhost/registry.h"
#include "vlhost/scripts.h"
#include "vlhost/sql.h"

namespace {

namespace fs = std::filesystem;
using namespace vlhost;

constexpr int kExitCallFailed = 1;
constexpr int kExitSyntax = 2;

std::string default_plugin() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return "../lib/libvelmora.so";
  return (exe.parent_path() / ".." / "lib" / "libvelmora.so").lexically_normal().string();
}

void list_functions() {
  for (const auto& f : registered_functions()) {
    std::cout << f.number << '\t' << f.name << '\t' << f.prototype << '\t' << f.min_args << '-'
              << (f.max_args < 0 ? std::string("*") : std::to_string(f.max_args)) << '\t'
              << (f.shown() ? "shown" : "hidden") << '\n';
  }
}

// The thread's last error as the plug-in reports it, or the call's own code.
long last_error_or(fmx::errcode code) {
  if (!find_function(std::string("VL_GetLastError"))) return code;
  const CallOutcome r = call_function("VL_GetLastError", {});
  return r.code == 0 ? static_cast<long>(r.result.number()) : code;
}

enum class Outcome { kOk, kFailed, kSyntax };

Outcome run(const std::string& expression, const cli::Options& options) {
  const Evaluation e = evaluate(expression);
  switch (e.status) {
    case EvalStatus::kOk:
      cli::print_result(std::cout, e.value, options.raw, options.out);
      return Outcome::kOk;
    case EvalStatus::kCallFailed:
      std::cout.flush();
      std::cerr << "error: " << last_error_or(e.code) << '\n';
      return Outcome::kFailed;
    case EvalStatus::kSyntaxError:
    case EvalStatus::kUnknownFunction:
      std::cerr << (e.status == EvalStatus::kUnknownFunction ? "unknown function" : "syntax error")
                << " at position " << e.position << ": " << e.message << '\n';
      return Outcome::kSyntax;
  }
  return Outcome::kOk;
}

int run_all(Host& host, const cli::Options& options) {
  if (options.list) list_functions();
  bool failed = false;
  const auto one = [&](const std::string& expression) {
    const Outcome o = run(expression, options);
    // As a real host does between calculations: work deferred to idle time runs now.
    host.idle(0);
    failed = failed || o == Outcome::kFailed;
    return o != Outcome::kSyntax;
  };
  if (!options.expressions.empty()) {
    for (const auto& e : options.expressions)
      if (!one(e)) return kExitSyntax;
  } else if (!options.list) {
    std::string line;
    while (std::getline(std::cin, line)) {
      if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
      if (!one(line)) return kExitSyntax;
    }
  }
  return failed ? kExitCallFailed : 0;
}

}  // namespace

int main(int argc, char** argv) {
  cli::Options options;
  try {
    options = cli::parse_options(argc, argv);
  } catch (const std::invalid_argument& e) {
    std::cerr << "vlhost: " << e.what() << '\n' << cli::usage();
    return kExitSyntax;
  }
  try {
    if (!options.database.empty()) {
      open_current_database(options.database);
      set_current_file_name(fs::path(options.database).stem().string());
    }
    for (const auto& [name, calc] : options.scripts) define_script(name, calc);
    Host host(options.plugin.empty() ? default_plugin() : options.plugin);
    InitOptions init;
    init.interface_version = static_cast<int16_t>(options.interface_version);
    init.application_type = static_cast<uint8_t>(options.application_type);
    const uint64_t answer = host.init(init);
    if (answer != fmx::kInitAnswer) {
      std::cerr << "vlhost: the plug-in answered init with " << answer << '\n';
      host.shutdown();
      return kExitCallFailed;
    }
    const int status = run_all(host, options);
    host.shutdown();
    return status;
  } catch (const std::exception& e) {
    std::cerr << "vlhost: " << e.what() << '\n';
    return kExitCallFailed;
  }
}
