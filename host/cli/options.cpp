#include "options.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace vlhost::cli {
namespace {

// A whole number in [low, high], the range the call structure's field holds.
int to_int(const std::string& option, const std::string& value, int low, int high) {
  const std::string range = std::to_string(low) + " to " + std::to_string(high);
  std::size_t used = 0;
  long n = 0;
  try {
    n = std::stol(value, &used);
  } catch (const std::invalid_argument&) {
    used = 0;
  } catch (const std::out_of_range&) {
    n = high + 1L;  // all digits, but too many of them
    used = value.size();
  }
  if (used != value.size() || value.empty())
    throw std::invalid_argument(option + " needs a number from " + range + ", not \"" + value + "\"");
  if (n < low || n > high)
    throw std::invalid_argument(option + " takes " + range + ", not " + value);
  return static_cast<int>(n);
}

// A function name alone, as --list takes it: anything else after --list is an expression.
bool is_bare_name(const std::string& s) {
  // "VL_Trim" passes and "VL_Trim(1)" does not, because of the bracket. A plain number such as 42
  // passes as well, so directly after --list it is taken as a name. The lambda takes unsigned char
  // because std::isalnum is undefined for negative values.
  return !s.empty() && s[0] != '-' && std::all_of(s.begin(), s.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '_' || c == '.';
  });
}

}  // namespace

std::string usage() {
  return "usage: vlhost [--plugin PATH] [--interface N] [--app-type N] [--db FILE]\n"
         "              [--out FILE] [--raw] [--list [NAME]] [--script NAME=CALC]\n"
         "              [--help | -h] [--version] [EXPR ...]\n";
}

std::string help() {
  return usage() +
         "\n"
         "Loads the plug-in, sends it init, evaluates each EXPR in turn (a calculation in the\n"
         "host's language, e.g. 'VL_FileExists ( \"/tmp\" )'), prints each result on a line of\n"
         "its own and sends shutdown. With no EXPR it reads one expression per line from\n"
         "standard input (blank lines are skipped).\n"
         "\n"
         "  --plugin PATH       the plug-in to load (default: ../lib/libvelmora.so beside vlhost)\n"
         "  --interface N       the interface version sent at init, 0 to 32767 (default 57);\n"
         "                      below 57 the script-step functions are not available, below\n"
         "                      56 functions are registered without descriptions\n"
         "  --app-type N        the application type sent at init, 0 to 255 (default 1,\n"
         "                      desktop; 3, 4 and 7 are server types)\n"
         "  --db FILE           the SQLite database of the current file (default: in memory);\n"
         "                      Get ( FileName ) is then FILE's name without its extension\n"
         "  --out FILE          write the bytes of the container result's main stream to FILE;\n"
         "                      the result must be a container, and only one result may be\n"
         "  --raw               print carriage returns inside text results as they are\n"
         "                      (by default they are printed as line feeds)\n"
         "  --list [NAME]       list the registered functions, or only NAME: number, name,\n"
         "                      prototype, argument range, shown or hidden, description\n"
         "  --script NAME=CALC  make the script NAME known: starting it evaluates CALC with the\n"
         "                      script parameter as Get ( ScriptParameter ); its result or error\n"
         "                      is shown on standard error; may be given more than once\n"
         "  --help, -h          print this help\n"
         "  --version           print the host's and the plug-in's versions\n"
         "\n"
         "A text or number result prints as it is; a container prints as\n"
         "\"container: NAME TYPE BYTES\" (and WxH for a picture). A failed call prints\n"
         "\"error: N (meaning)\" on standard error, N being the plug-in's last error, and the\n"
         "next EXPR is evaluated. A syntax error in an EXPR stops there; on standard input it\n"
         "names its line (\"syntax error at line 3, position 7: ...\") and the next line is\n"
         "still read. Scripts started by one expression stop after 10000 runs (a script that\n"
         "starts itself), which counts as a failed call.\n"
         "\n"
         "Exit status (on standard input, the worst of all lines):\n"
         "  0  every expression and every script it started succeeded\n"
         "  1  a call or a --script run failed (see its \"error:\" line), scripts were stopped,\n"
         "     --out cannot write its file, or the plug-in cannot be loaded\n"
         "  2  usage: an unknown option or a value out of range, a syntax error or unknown\n"
         "     function, a --script body that does not parse (nothing runs), --out with a\n"
         "     result that is not a container or with a second container result, --list of\n"
         "     an unknown NAME\n"
         "\n"
         "docs/host.md describes the host and its calculations; docs/errors.md lists the codes.\n";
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
      o.interface_version = to_int(arg, value(), 0, 32767);
    } else if (arg == "--app-type") {
      o.application_type = to_int(arg, value(), 0, 255);
    } else if (arg == "--db") {
      o.database = value();
    } else if (arg == "--out") {
      o.out = value();
    } else if (arg == "--raw") {
      o.raw = true;
    } else if (arg == "--list") {
      o.list = true;
      if (i + 1 < argc && is_bare_name(argv[i + 1])) o.list_name = argv[++i];
    } else if (arg == "--help" || arg == "-h") {
      o.help = true;
    } else if (arg == "--version") {
      o.version = true;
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
