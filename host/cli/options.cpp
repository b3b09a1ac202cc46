#include "options.h"

#include <stdexcept>

namespace vlhost::cli {
namespace {

int to_int(const std::string& option, const std::string& value) {
  std::size_t used = 0;
  int n = 0;
  try {
    n = std::stoi(value, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used != value.size() || value.empty())
    throw std::invalid_argument(option + " needs a number, not \"" + value + "\"");
  return n;
}

}  // namespace

std::string usage() {
  return "usage: vlhost [--plugin PATH] [--interface N] [--app-type N] [--db FILE]\n"
         "              [--out FILE] [--raw] [--list] [--script NAME=CALC] [EXPR ...]\n";
}

Options parse_options(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const auto value = [&]() -> std::string {
      if (i + 1 >= argc) throw std::invalid_argument(arg + " needs a value");
      return argv[++i];
    };
    if (arg == "--plugin") {
      o.plugin = value();
    } else if (arg == "--interface") {
      o.interface_version = to_int(arg, value());
    } else if (arg == "--app-type") {
      o.application_type = to_int(arg, value());
    } else if (arg == "--db") {
      o.database = value();
    } else if (arg == "--out") {
      o.out = value();
    } else if (arg == "--raw") {
      o.raw = true;
    } else if (arg == "--list") {
      o.list = true;
    } else if (arg == "--script") {
      const std::string s = value();
      const auto eq = s.find('=');
      if (eq == std::string::npos || eq == 0)
        throw std::invalid_argument("--script needs NAME=CALC");
      o.scripts.emplace_back(s.substr(0, eq), s.substr(eq + 1));
    } else if (arg == "--") {
      for (++i; i < argc; ++i) o.expressions.push_back(argv[i]);
    } else if (arg.size() > 2 && arg.compare(0, 2, "--") == 0) {
      throw std::invalid_argument("unknown option " + arg);
    } else {
      o.expressions.push_back(arg);
    }
  }
  return o;
}

}  // namespace vlhost::cli
