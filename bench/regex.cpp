// VL_RegularExpression over 50 MB of log-like lines beside the tools doing the same work on
// the same bytes in a file: line by line (option v) against grep -P -o, the first match of
// the whole text against grep -P -m1 -o (both stop at it), replace-all against sed -E.
// "velmora" is the function called as the host calls it on the text given; "vlhost" runs
// the whole process a user runs, reading the file with VL_FileReadText. Then substitution
// whose replacement is longer than the match, over 1, 2 and 4 million matches (linear), and
// patterns opening with .* (tried at line starts only) and .+ over 1,000,000 lines joined by
// the host's return, which is no line break for them: no match.
#include <functional>
#include <memory>
#include <random>
#include <string>

#include "host_call.h"
#include "ratio_report.h"
#include "text/regular_expression_functions.h"
#include "value_data.h"

namespace {

constexpr std::size_t kBytes = 50u << 20;

// Lines such as "2026-12-21 host-17 order 48213 shipped to dana", some without a number;
// the last line ends in a number and an X, the whole-text case's one match.
std::string log_text(char separator) {
  static const char* words[] = {"order", "shipped", "to",     "from",  "invoice", "paid",
                                "dana",  "lee",     "queued", "retry", "host",    "ok"};
  std::mt19937 random(5);
  std::string text;
  text.reserve(kBytes + 100);
  while (text.size() < kBytes) {
    text +=
        "2026-12-" + std::to_string(10 + random() % 20) + " host-" + std::to_string(random() % 40);
    for (int w = 0; w < 6; ++w) {
      text += ' ';
      text += words[random() % 12];
    }
    if (random() % 3) text += " " + std::to_string(10000 + random() % 90000);
    text += separator;
  }
  text.back() = ' ';
  return text + "12345X";
}

struct Inputs {
  std::string text = log_text('\r');
  bench_ratio::TempFile lines{bench_data::with_separator(text, '\r', '\n') + "\n"};
  bench_ratio::TempFile returns{text};  // what vlhost reads: lines cut at "\r"
};

const Inputs& inputs() {
  static const Inputs data;
  return data;
}

// One side-by-side group: in process, through vlhost, and the tool's command line.
void add_group(const std::string& group, const std::string& expression,
               const std::string& options, const char* replacement,
               const std::string& tool_name, const std::string& tool) {
  std::vector<vltest::Arg> args{vltest::text(inputs().text), vltest::text(expression),
                                vltest::text(options)};
  std::string calculation = "VL_RegularExpression ( VL_FileReadText ( \"" +
                            inputs().returns.path() + "\" ) ; \"" + expression + "\" ; \"" +
                            options + "\"";
  if (replacement) {
    args.push_back(vltest::text(replacement));
    calculation += std::string(" ; \"") + replacement + "\"";
  }
  calculation += " )";
  auto call = std::make_shared<bench_call::HostCall>(VL_RegularExpression, 240, std::move(args));
  bench_call::add(group + "/velmora", [call](auto& s) { call->time(s); });
  bench_call::add(group + "/" + tool_name, [tool](auto& s) { bench_ratio::run_reference(s, tool); });
  const std::string process = bench_call::vlhost(calculation);
  bench_call::add(group + "_vlhost/velmora", [process](auto& s) { bench_ratio::run_reference(s, process); });
  bench_call::add(group + "_vlhost/" + tool_name, [tool](auto& s) { bench_ratio::run_reference(s, tool); });
}

// grep answers 1 when nothing matched; only a status above 1 is a failure.
std::string grep(const std::string& options, const std::string& expression) {
  return "LC_ALL=C grep " + options + " '" + expression + "' " + inputs().lines.path() + " > " +
         bench_ratio::output_path() + "; test $? -le 1";
}

// Replacing each "a" by "xx" in n letters: time per match stays flat as n doubles.
void substitution_growth(benchmark::State& state) {
  const auto matches = static_cast<std::size_t>(state.range(0));
  const bench_call::HostCall call(VL_RegularExpression, 240,
                                  {vltest::text(std::string(matches, 'a')), "a", "g", "xx"});
  call.time(state);
  state.SetComplexityN(state.range(0));
  state.counters["ns_per_match"] = benchmark::Counter(
      static_cast<double>(matches) * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void long_line_no_match(benchmark::State& state, const char* expression) {
  std::string lines;
  for (int i = 0; i < 1'000'000; ++i) lines += "ten men need one pen\r";
  const bench_call::HostCall call(VL_RegularExpression, 240, {vltest::text(lines), expression, ""});
  call.time(state);
}

}  // namespace

int main(int argc, char** argv) {
  bench_call::start_session();
  const char* number = "[0-9]{5}$";
  add_group("PerLineExtract", number, "v", nullptr, "grep-P-o", grep("-P -o", number));
  const char* tail = "[0-9]{5}X";
  add_group("WholeTextFirstMatch", tail, "", nullptr, "grep-P-m1-o", grep("-P -m1 -o", tail));
  add_group("PerLineReplaceAll", "(dana|lee)", "gv", "<$1>", "sed-E",
            "LC_ALL=C sed -E 's/(dana|lee)/<\\1>/g' " + inputs().lines.path() + " > " +
                bench_ratio::output_path());
  benchmark::RegisterBenchmark("SubstituteLongerReplacement", substitution_growth)
      ->Arg(1 << 20)
      ->Arg(2 << 20)
      ->Arg(4 << 20)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(3)
      ->Complexity(benchmark::oN);
  for (const char* expression : {".*needle", ".+needle"})
    benchmark::RegisterBenchmark((std::string("LongLineNoMatch/") + expression).c_str(),
                                 [expression](benchmark::State& s) { long_line_no_match(s, expression); })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
  return bench_ratio::run(argc, argv);
}
